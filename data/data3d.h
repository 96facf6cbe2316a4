#pragma once
// A 3-D data set (one value per wavelength and time) and its two file forms: the text file
// (.fx3a) and the binary file (.dat). Also the small routines the 3-D windows share: index
// searches on the axes, the thinning of long sets for the surface plot, and the rotation steps.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "data/data_set_header.h"
#include "platform/safe_write.h"

namespace data {

// The storage of a 3-D matrix: lines of memory whole from its first value (64 bytes). Values
// added without a value given are left unset by the allocator, which only Matrix's
// resizeForOverwrite asks for: the reader writes every value straight after (131 MB zeroed
// first for a large file took two fifths of the read's time).
template <typename T>
struct OverwriteAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = OverwriteAllocator<U>;
  };
  static constexpr std::align_val_t kLine{64};
  OverwriteAllocator() = default;
  template <typename U>
  OverwriteAllocator(const OverwriteAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kLine)); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kLine); }
  template <typename U, typename... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;  // left unset: written over next
  }
};
// A vector of doubles as any other (resize and the count constructor give zeros), but for
// resizeForOverwrite, whose added values are left unset for a writer of every one of them.
class Matrix : public std::vector<double, OverwriteAllocator<double>> {
  using Base = std::vector<double, OverwriteAllocator<double>>;

 public:
  using Base::Base;
  Matrix() = default;
  explicit Matrix(size_type n) : Base(n, 0.0) {}
  void resize(size_type n) { Base::resize(n, 0.0); }
  void resize(size_type n, const double& value) { Base::resize(n, value); }
  // Added values unset: every one must be written before it is read.
  void resizeForOverwrite(size_type n) { Base::resize(n); }
};

struct Data3D {
  std::vector<double> Wavelengths;  // ascending, from index 0
  std::vector<double> Times;        // ascending, from index 0
  // One value per wavelength and time: Values[w * Times.size() + t].
  Matrix Values;
  // Comment and stopped-flow texts; the binary reader also sets XUnit ("s") and YUnit.
  DataSetHeader Header;

  std::size_t wavelengthCount() const { return Wavelengths.size(); }
  std::size_t timeCount() const { return Times.size(); }
  double& value(std::size_t w, std::size_t t) { return Values[w * Times.size() + t]; }
  double value(std::size_t w, std::size_t t) const { return Values[w * Times.size() + t]; }
  // Sizes the axes and the matrix (every value 0). A `ready` matrix of the size asked for
  // (from ReadyMatrix) becomes the matrix; `ready` is left empty, the old matrix freed.
  void resize(std::size_t wavelengths, std::size_t times);
  void resize(std::size_t wavelengths, std::size_t times, Matrix& ready);
  // Both axes non-empty and the matrix the size they ask for.
  bool isConsistent() const;
};

// A zeroed matrix of n values in memory fresh from the system, every page of it written once
// already: a run makes it while its spectrometer records, so that the read after the recording
// does not wait for the system to hand over memory (here up to 2 ms a megabyte).
Matrix ReadyMatrix(std::size_t n);

// First line of a 3-D text file.
inline constexpr const char* k3DTextMagic = "\"FLUX-ORA 3D TEXT FILE\"";
// What the loading window shows for any file it cannot read as a 3-D data set.
inline constexpr const char* kOpen3DFailedMessage = "Impossible to open 3D file.";

// The text form: numbers in the user's decimal mark (gDecimalSeparator). False when the file
// could not be written; an existing file is then left as it was, and `detail` (when given)
// receives which file and why (platform::WriteFailureDetail). A known `replaces` is the only
// file it may replace (MayReplaceKnownFile), and MayReplace::Nothing() replaces none (a name
// taken is refused with platform::kErrNameTaken's detail); `written` (when given) receives the
// identity of the file as written (SafeFileWriter::written); the same for the binary form.
bool Write3DTextFile(const std::string& path, const Data3D& data, const std::string& timeUnit,
                     const std::string& valueUnit, std::string* detail = nullptr,
                     const platform::MayReplace& replaces = {}, FileIdentity* written = nullptr);
// The binary form: 32-bit floats; keeps neither the time unit nor the separate stopped-flow
// texts. The value unit only tells "UA" from anything else. `notice` (when given) receives what
// its single precision could not hold (SingleNarrowing), empty when it holds every value.
bool Write3DBinaryFile(const std::string& path, const Data3D& data, const std::string& valueUnit,
                       std::string* detail = nullptr, std::string* notice = nullptr,
                       const platform::MayReplace& replaces = {}, FileIdentity* written = nullptr);
// The save of a 3-D window: the text form when the save option SaveAsAscii3D is set, else the
// binary form. True on success; shows no message: `notice` receives what the binary form could
// not hold, for the caller to say.
bool Save3DFile(const std::string& path, const Data3D& data, const std::string& timeUnit,
                const std::string& valueUnit, std::string* detail = nullptr,
                std::string* notice = nullptr, const platform::MayReplace& replaces = {},
                FileIdentity* written = nullptr);

// Reads either form. On success `data` and the two units are replaced, and the header's Source
// is the file as it was read; on failure (a file of
// neither form, a damaged file, a read error) nothing is changed and the caller shows
// kOpen3DFailedMessage. A field of the text form that holds no number reads NaN; `notice` (when
// given) then receives how many there are, for the caller to say (empty when there are none). A
// text file is refused for a data line short of a wavelength, a time and a value separated by
// TABs, or for a wavelength or a time single precision cannot hold: `notice` then receives why,
// naming the line, for the caller to say after kOpen3DFailedMessage.
bool Read3DFile(const std::string& path, Data3D& data, std::string& timeUnit,
                std::string& valueUnit, std::string* notice = nullptr);
// As Read3DFile, beside the calling thread's events (RunBesideEvents: the windows draw, keys and
// clicks wait until the end); `waiting` is called on the calling thread as the read starts (0),
// then about every tenth of a second with how far the values of a binary file have come (0 to
// 100; a text file has nothing more to show), for a window to show that it works.
bool Read3DFileWaiting(const std::string& path, Data3D& data, std::string& timeUnit,
                       std::string& valueUnit, const std::function<void(int percent)>& waiting,
                       std::string* notice = nullptr);
// The units of a 3-D file without reading its values: false for a file of neither form.
bool Get3DFileUnits(const std::string& path, std::string& timeUnit, std::string& valueUnit);

// How many threads read a binary set of `values` values, the caller's included, where
// `idleProcessors` of the processors the program may run on are idle (platform::IdleProcessors):
// one for a set that lies in the processor's caches and wherever fewer than three processors are
// idle, else one for each idle processor, up to four.
unsigned Data3DReadThreads(unsigned idleProcessors, std::size_t values);

namespace testing {
// Makes the binary reader read every set, whatever its size, with this many threads, its own
// included (at most four; 0: as the machine and the set's size say), so that a test runs the
// shared read on any machine. Tests start at 0.
void SetData3DReadThreads(unsigned threads);
// Called on the reading thread each time a chunk of a binary set's values has come from the file,
// with whether that thread is the read's caller (nullptr: none), so that a test can change the
// file between two reads; returns the previous function. Tests start with none.
using ChunkReadFunction = void (*)(bool caller);
ChunkReadFunction SetData3DChunkReadFunction(ChunkReadFunction f);
}  // namespace testing

// Positions on an ascending axis (see the .cpp for the exact rules). An empty axis gives 0.
std::int32_t FindTimeIndex(const std::vector<double>& axis, float x, bool exact);
std::int32_t FindWavelengthIndex(const std::vector<double>& axis, float x, bool exact);

// The time indexes (0-based) the surface plot keeps of a set of n times: all up to 200,
// else every step-th from the first with step = n div 100 - 1.
std::vector<std::int32_t> SurfaceTimeIndexes(std::int32_t timeCount);

// The next view angle of the rotation buttons; direction 1 turns one way, any other the other.
std::int16_t NextViewAngle(std::int16_t angle, std::int16_t direction);

}  // namespace data
