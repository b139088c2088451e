#pragma once
// Painting code may leave the upper halves of the processor's wide vector
// registers in use. Until they are cleared, the scalar floating point of
// code built without them (the database library, the curves' arithmetic)
// runs a third slower on processors that have them, and a thread inherits
// that state from the thread that made it. Clearing costs nothing: the long
// passes over rows call it as they begin.
namespace platform {

void ClearVectorState();

}  // namespace platform
