#pragma once
// Load and unload of the whole library: link objects, guards, locale. The module runs these
// from its constructor and destructor; unit tests call them around each test.

#include <string>

namespace ptx2 {

void libraryLoad(const std::string& folder);
void libraryUnload();

}  // namespace ptx2
