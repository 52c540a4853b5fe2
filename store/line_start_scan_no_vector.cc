// Processors without the AVX2 scan use the plain one.

#include "store/line_start_scan.h"

namespace plumo {

LineStartScanner VectorLineStartScanner() { return nullptr; }

}  // namespace plumo
