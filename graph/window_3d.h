#pragma once
// What the windows that hold a 3-D data set (analysis, diode array, global mode) offer the
// analysis window that takes a copy of it.
//
// Logic may include this header.

namespace data {
struct Data3D;
}

namespace graph {

class Window3D {
 public:
  virtual ~Window3D() = default;

  // Copies the window's 3-D data set; false when it holds none.
  virtual bool Get_3D_Data(data::Data3D& out) = 0;
};

}  // namespace graph
