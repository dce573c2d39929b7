// The motion conversion (button 102).
#include "app/motionconversion.h"

// Not converting yet: the driver that reads the frame file, converts the
// mechas it uses and writes the L2 motion file is still to be written. Until
// then the button does nothing, and says nothing.
void RunMotionConversion() {}
