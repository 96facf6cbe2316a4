#pragma once
// The optics of a ZEL-450 (or ZEL-200/M) on the simulated board: the two monochromators'
// steppers, each with its reference switch at its home position (0 nm, 16 steps per nm), the
// presence lines of the DEK sets (a DEK-450 on set 1 and a DEK-250 on set 2), and detector
// inputs that follow the sample's fluorescence at the wavelengths where the steppers stand: its
// excitation band at 350 nm and its emission band at 450 nm. After a trigger the detectors see
// the shot's kinetic reach that level (a first-order rise on the DEK-450, a two-step kinetic on
// the DEK-250); an untriggered acquisition sees the level itself.

#include "sim/sim_signal.h"

namespace sim {

class SimBoard;

inline constexpr double kZel450StepsPerNm = 16;
inline constexpr double kZel450ExcitationPeakNm = 350;
inline constexpr double kZel450EmissionPeakNm = 450;

// The sample's fluorescence (V on the DEK-450) at an excitation and an emission wavelength.
double Zel450FluorescenceAt(double excitationNm, double emissionNm);
// The wavelength where monochromator m (0 excitation, 1 emission) of the board stands.
double Zel450WavelengthOf(const SimBoard& board, int m);

// Fits the optics to the board: reference switches, presence lines, detector signals on input 0
// (DEK-450) and input 2 (DEK-250 on set 2), and the steppers at their peaks as switched on. The board
// must outlive its signals. RemoveZel450Optics gives the board its plain shot signals back.
void InstallZel450Optics(SimBoard& board);
void RemoveZel450Optics(SimBoard& board);

}  // namespace sim
