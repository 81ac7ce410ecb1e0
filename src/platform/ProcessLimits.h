#pragma once
// Limits the system sets on this process, raised where a run on many units needs it.

namespace platform {

// Raises the soft limit on open files to the hard limit, so that a run on many units is not
// refused descriptors a user could have had for the asking. Nothing where there is no such
// limit. False when the limit could not be raised.
bool RaiseOpenFilesLimit();

}  // namespace platform
