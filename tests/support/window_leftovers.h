#pragma once
// The windows a test leaves behind, for the guard of the window tests.

#include <string>
#include <vector>

namespace fxtest {

// The windows still there once the test is over: any the test made (shown, hidden or never
// shown) and any shown, one entry each. They are hidden and, having no parent, deleted: left
// there, the next test that looks among the windows would find them.
std::vector<std::string> WindowsLeft();

}  // namespace fxtest
