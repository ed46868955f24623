// Looking up a file pattern the way the client's runtime does: the folder
// part names a folder, the name part may hold the wildcards * and ?, letter case
// does not matter in the match, and only normal files count (no hidden entries,
// no folders, no special files).
#pragma once

#include <QString>

namespace shell {

// The name, as stored on disk, of the first normal file matching fileSpec (in name
// order); empty when none matches. A name without wildcards that a file carries
// exactly is that file's, even beside names differing only in case (possible here,
// not on the system the client was written for). An empty pattern or one holding a NUL
// raises run-time error 52 (bad file name).
QString firstMatchingFile(const QString& fileSpec);

} // namespace shell
