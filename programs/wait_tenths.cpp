/*
 * Passes the programs' short wait on to the ucn wait unchanged.
 */
#include "programs/wait_tenths.h"

#include "ucn/program_launch.h"

namespace programs {

void WaitTenths(std::int16_t n) {
  ucn::WaitTenths(n);
}

}  // namespace programs
