// One running instance per user: a lock file in the user's runtime folder.
#pragma once

#include "platform/platform.h"

#include <QLockFile>
#include <QString>

#include <memory>

namespace platform {

class QtSingleInstance : public SingleInstance {
public:
    // The lock "orvane.lock" in the per-user runtime folder (private to the user).
    QtSingleInstance();
    // A lock at the given path (tests use a temporary folder).
    explicit QtSingleInstance(const QString& lockPath);
    ~QtSingleInstance() override;

    // True when this object holds the lock (again true on a repeated call); false
    // while another live holder has it. A lock left by a process that has died is
    // taken over.
    bool claim() override;
    // Gives the lock up so that another instance may start.
    void release();

    const QString& lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace platform
