// The program folder's files as the rooms read and write them: the INI files set up
// with their keeper's rule (platform/folder_file.h), and what the client left alone
// or cannot save said once a run in the table's system box, where a player started
// from the desktop's menu sees it (standard error is nobody's there).
#include "shell/shell.h"

#include "client/client.h"

#include <QFileInfo>

namespace shell {

namespace {

QString skipText(const QString& name, platform::FileSkip why) {
    switch (why) {
    case platform::FileSkip::Link: return QStringLiteral("%1 是一个链接，已忽略。").arg(name);
    case platform::FileSkip::NotAFile: return QStringLiteral("%1 不是普通文件，已忽略。").arg(name);
    case platform::FileSkip::NotAFolder: return QStringLiteral("%1 不是文件夹，已忽略。").arg(name);
    case platform::FileSkip::OtherUser: return QStringLiteral("%1 属于其他用户，已忽略。").arg(name);
    }
    return {};
}

} // namespace

bool Shell::OpenFolderIni(classIniFile& ini, const QString& windowsPath) {
    const platform::ProgramFolder* folder = m_client.services().programFolder;
    if (!folder) return false;
    std::optional<platform::FileSkip> skippedOwn;
    const QString path = folder->readPath(windowsPath, &skippedOwn);
    if (skippedOwn) NoteSkippedFile(folder->playerPath(windowsPath), *skippedOwn);
    ini.INIFileName(path, folder->keeperOf(path));
    ini.onSkipped = [this, path](platform::FileSkip why) { NoteSkippedFile(path, why); };
    return QFileInfo::exists(path);
}

bool Shell::OpenPlayerIni(classIniFile& ini, const QString& windowsPath) {
    const platform::ProgramFolder* folder = m_client.services().programFolder;
    const QString path = folder ? folder->playerPath(windowsPath) : QString();
    ini.INIFileName(path, platform::FileKeeper::Player);
    ini.onSkipped = [this, path](platform::FileSkip why) { NoteSkippedFile(path, why); };
    return !path.isEmpty();
}

void Shell::NoteSkippedFile(const QString& path, platform::FileSkip why) {
    NoteFolderLine(path, skipText(QFileInfo(path).fileName(), why));
}

void Shell::NoteFolderLine(const QString& key, const QString& text) {
    if (m_folderLinesSaid.contains(key)) return;
    m_folderLinesSaid.insert(key);
    if (m_holdFolderLines)
        m_heldFolderLines.append(text);
    else
        m_client.chat.PutSystemMessageLine(text);
}

void Shell::HoldFolderLines() { m_holdFolderLines = true; }

void Shell::SayHeldFolderLines() {
    m_holdFolderLines = false;
    const platform::ProgramFolder* folder = m_client.services().programFolder;
    if (folder && !folder->unsavedReason().isEmpty())
        NoteFolderLine(QStringLiteral("unsaved"),
                       QStringLiteral("无法写入玩家文件夹，本次不保存牌局记录、照片和视频设置。"));
    for (const QString& line : std::exchange(m_heldFolderLines, {})) m_client.chat.PutSystemMessageLine(line);
}

} // namespace shell
