// The program folder: $ORVANE_HOME when set, else the executable's folder.
#pragma once

#include "platform/platform.h"

namespace platform {

class QtProgramFolder : public ProgramFolder {
public:
    // Decided once, here: an absolute path, so later changes of the current
    // directory move nothing.
    QtProgramFolder();
    QString path() const override { return m_path; }

private:
    QString m_path;
};

} // namespace platform
