/*
 * Defines the out-of-line raisers for index and integer-overflow errors.
 */
#include "platform/Errors.h"

namespace moravex {

void RaiseArgEx() { throw EArgumentOutOfRangeException(); }

// Every overflow carries this fixed message.
void RaiseIntOverflow() { throw EIntOverflow("Integer overflow"); }

}  // namespace moravex
