#pragma once

// Every operation of the system answers OKAY or NOT_OKAY; results travel
// through out-parameters.
inline constexpr int OKAY = 0;
inline constexpr int NOT_OKAY = 1;
