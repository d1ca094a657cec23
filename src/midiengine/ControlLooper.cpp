/*
 * Builds a lane looper of the given length through the Looper base.
 */
#include "ControlLooper.h"

ControlLooper::ControlLooper(int length) : Looper(length) {}
