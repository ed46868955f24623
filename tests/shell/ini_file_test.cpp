#include "shell/ini_file.h"

#include "runtime/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class IniFile : public testing::Test {
protected:
    QString path() const { return dir.filePath(u"settings.ini"_s); }
    void writeFile(const QByteArray& bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray fileBytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
    shell::classIniFile ini;
    void SetUp() override { ini.INIFileName(path()); }
};

struct ReadCase {
    const char* name;
    QByteArray file;
    QString section;
    QString key;
    QString value;
};

TEST_F(IniFile, ReadsValuesAsTheProfileRulesSay) {
    const QByteArray gbkMahjong = gbk::encode(u"麻将"_s);
    const QByteArray sectionWithBracketTrail = QByteArray("[") + gbk::encode(u"癩"_s) + "]\nk=1\n"; // 癩 is B0 5D
    const ReadCase cases[] = {
        {"plain", "[vidiosetting]\r\nvidiovalue=1\r\n", u"vidiosetting"_s, u"vidiovalue"_s, u"1"_s},
        {"names ignore case", "[VidioSetting]\nVIDIOVALUE=0\n", u"vidiosetting"_s, u"vidiovalue"_s, u"0"_s},
        {"blanks around value go, inside stay", "[s]\n  key \t=  a  b \t\n", u"s"_s, u"key"_s, u"a  b"_s},
        {"blanks around the section name", "[ s ]\nk=v\n", u"s"_s, u"k"_s, u"v"_s},
        {"double quotes are removed", "[s]\nk=\"x y\"\n", u"s"_s, u"k"_s, u"x y"_s},
        {"single quotes are removed", "[s]\nk='x'\n", u"s"_s, u"k"_s, u"x"_s},
        {"leading blanks inside quotes go, trailing stay", "[s]\nk=\" a \"\n", u"s"_s, u"k"_s, u"a "_s},
        {"unbalanced quote stays", "[s]\nk=\"x\n", u"s"_s, u"k"_s, u"\"x"_s},
        {"value with equals signs", "[s]\nk=a=b\n", u"s"_s, u"k"_s, u"a=b"_s},
        {"empty value", "[s]\nk=\n", u"s"_s, u"k"_s, u""_s},
        {"NUL characters are dropped", QByteArray("[s]\nk=a\0b\n", 10), u"s"_s, u"k"_s, u"ab"_s},
        {"first key wins", "[s]\nk=1\nK=2\n", u"s"_s, u"k"_s, u"1"_s},
        {"first section wins", "[s]\na=1\n[S]\nk=2\n", u"s"_s, u"k"_s, u""_s},
        {"key of another section", "[a]\nk=1\n[b]\nj=2\n", u"b"_s, u"k"_s, u""_s},
        {"keys before any section", "k=1\n[s]\n", u"s"_s, u"k"_s, u""_s},
        {"comment is not a key", "[s]\n;k=1\n", u"s"_s, u"k"_s, u""_s},
        {"line without equals is not a key", "[s]\nk\n", u"s"_s, u"k"_s, u""_s},
        {"missing section", "[a]\nk=1\n", u"b"_s, u"k"_s, u""_s},
        {"last line without line break", "[s]\nk=end", u"s"_s, u"k"_s, u"end"_s},
        {"GBK value", "[s]\nk=" + gbkMahjong + "\n", u"s"_s, u"k"_s, u"麻将"_s},
        {"GBK names", "[" + gbkMahjong + "]\n" + gbkMahjong + "=ok\n", u"麻将"_s, u"麻将"_s, u"ok"_s},
        {"a trail byte like ] stays in the name", sectionWithBracketTrail, u"癩"_s, u"k"_s, u"1"_s},
        // 癆 is B0 41 and 癮 B0 61: their trail bytes look like "A" and "a" but differ.
        {"trail bytes keep their case", QByteArray("[") + gbk::encode(u"癮"_s) + "]\nk=1\n", u"癆"_s, u"k"_s, u""_s},
        {"value cut to 1023 bytes", "[s]\nk=" + QByteArray(1500, 'x') + "\n", u"s"_s, u"k"_s, QString(1023, u'x')},
        {"cut through a two-byte character", "[s]\nk=" + QByteArray(1022, 'x') + gbkMahjong + "\n", u"s"_s, u"k"_s,
         QString(1022, u'x') + u'?'},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        EXPECT_EQ(ini.GetIniKey(c.section, c.key), c.value);
    }
}

TEST_F(IniFile, MissingFileOrPathReadsEmpty) {
    EXPECT_EQ(ini.GetIniKey(u"s"_s, u"k"_s), u""_s);
    shell::classIniFile unnamed;
    EXPECT_EQ(unnamed.INIFileName(), u""_s);
    EXPECT_EQ(unnamed.GetIniKey(u"s"_s, u"k"_s), u""_s);
    unnamed.WriteIniKey(u"s"_s, u"k"_s, u"v"_s); // goes nowhere, fails silently
    EXPECT_EQ(unnamed.GetIniKey(u"s"_s, u"k"_s), u""_s);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

struct EditCase {
    const char* name;
    QByteArray before; // "<missing>" for no file
    std::function<void(shell::classIniFile&)> edit;
    QByteArray after;
};

TEST_F(IniFile, EditsKeepEverythingElseByteForByte) {
    const EditCase cases[] = {
        {"write creates the file and the section", "<missing>",
         [](auto& ini) { ini.WriteIniKey(u"vidiosetting"_s, u"vidiovalue"_s, u"1"_s); },
         "[vidiosetting]\r\nvidiovalue=1\r\n"},
        {"new section goes to the end", "; top\r\n[a]\r\nx=1\r\n",
         [](auto& ini) { ini.WriteIniKey(u"b"_s, u"y"_s, u"2"_s); }, "; top\r\n[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"new key follows the section's last line", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n",
         [](auto& ini) { ini.WriteIniKey(u"A"_s, u"z"_s, u"3"_s); }, "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        {"existing key is replaced in place", "; note\r\n[A]\r\n  K = old \r\nother line\r\n",
         [](auto& ini) { ini.WriteIniKey(u"a"_s, u"k"_s, u"new"_s); }, "; note\r\n[A]\r\nk=new\r\nother line\r\n"},
        {"line feeds of the file are kept", "[a]\nx=1\n", [](auto& ini) { ini.WriteIniKey(u"b"_s, u"y"_s, u"2"_s); },
         "[a]\nx=1\n[b]\ny=2\n"},
        {"a last line without line break gets one", "[a]\nx=1",
         [](auto& ini) { ini.WriteIniKey(u"a"_s, u"y"_s, u"2"_s); }, "[a]\nx=1\ny=2\n"},
        {"line breaks in a value cannot add lines", "",
         [](auto& ini) { ini.WriteIniKey(u"a"_s, u"k"_s, u"1\r\n[b]\nx=2"_s); }, "[a]\r\nk=1  [b] x=2\r\n"},
        {"a value ends at NUL", "", [](auto& ini) { ini.WriteIniKey(u"a"_s, u"k"_s, u"ab\u0000cd"_s); },
         "[a]\r\nk=ab\r\n"},
        {"GBK goes to the file as GBK", "", [](auto& ini) { ini.WriteIniKey(u"玩家"_s, u"昵称"_s, u"發财 88"_s); },
         "[" + gbk::encode(u"玩家"_s) + "]\r\n" + gbk::encode(u"昵称"_s) + "=" + gbk::encode(u"發财 88"_s) + "\r\n"},
        {"delete removes the first such key", "[a]\r\nk=1\r\nK=2\r\n", [](auto& ini) { ini.DelIniKey(u"A"_s, u"k"_s); },
         "[a]\r\nK=2\r\n"},
        {"delete of a missing key changes nothing", "[a]\r\nk=1\r\n", [](auto& ini) { ini.DelIniKey(u"b"_s, u"k"_s); },
         "[a]\r\nk=1\r\n"},
        {"delete on a missing file creates none", "<missing>",
         [](auto& ini) {
             ini.DelIniKey(u"a"_s, u"k"_s);
             ini.DelIniSec(u"a"_s);
         },
         "<missing>"},
        {"section deleted with its keys, comments and blank lines", "k=0\r\n[a]\r\nx=1\r\n; c\r\n\r\n[b]\r\ny=2\r\n",
         [](auto& ini) { ini.DelIniSec(u"A"_s); }, "k=0\r\n[b]\r\ny=2\r\n"},
        {"only the first section of a name is deleted", "[a]\nx=1\n[a]\ny=2\n",
         [](auto& ini) { ini.DelIniSec(u"a"_s); }, "[a]\ny=2\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (c.before != "<missing>") writeFile(c.before);
        c.edit(ini);
        EXPECT_EQ(fileBytes(), c.after);
    }
}

TEST_F(IniFile, WrittenValuesReadBack) {
    ini.WriteIniKey(u"juNum:3"_s, u"昵称"_s, u" [高手]玩家 abc "_s);
    ini.WriteIniKey(u"juNum:3"_s, u"empty"_s, u""_s);
    ini.WriteIniKey(u"JUNUM:3"_s, u"score"_s, u"-12"_s);
    EXPECT_EQ(ini.GetIniKey(u"juNum:3"_s, u"昵称"_s), u"[高手]玩家 abc"_s);
    EXPECT_EQ(ini.GetIniKey(u"juNum:3"_s, u"empty"_s), u""_s);
    EXPECT_EQ(ini.GetIniKey(u"junum:3"_s, u"SCORE"_s), u"-12"_s);
    ini.DelIniKey(u"juNum:3"_s, u"score"_s);
    EXPECT_EQ(ini.GetIniKey(u"juNum:3"_s, u"score"_s), u""_s);
    ini.DelIniSec(u"juNum:3"_s);
    EXPECT_EQ(fileBytes(), "");
}

// Several keys written at once give the file that one write per key gives, and the
// section reads back whole in file order.
TEST_F(IniFile, KeysWrittenTogetherAsOneByOne) {
    const QByteArray files[] = {
        "<missing>",
        "; top\r\n[Hand]\r\nk=old\r\nK=second\r\n\r\n[other]\r\nx=1",
        "[hand]\nz=1\n\n\n",
        "[a]\r\nx=1",
        "[hand]\r\n" + gbk::encode(u"昵称"_s) + "=a\r\n",
    };
    const QList<std::pair<QString, QString>> keys = {
        {u"k"_s, u"new"_s}, {u"NEW"_s, u"1"_s}, {u"z"_s, u"2"_s}, {u"new"_s, u"3"_s}, {u"昵称"_s, u"b\r\nc"_s}};
    for (const QByteArray& before : files) {
        SCOPED_TRACE(before.toStdString());
        QFile::remove(path());
        if (before != "<missing>") writeFile(before);
        for (const auto& [key, value] : keys) ini.WriteIniKey(u"hand"_s, key, value);
        const QByteArray oneByOne = fileBytes();

        QFile::remove(path());
        if (before != "<missing>") writeFile(before);
        ini.WriteIniKeys(u"hand"_s, keys);
        EXPECT_EQ(fileBytes(), oneByOne);
    }
    const auto section = ini.GetIniSection(u"HAND"_s);
    const QList<std::pair<QString, QString>> expected = {
        {u"昵称"_s, u"b  c"_s}, {u"k"_s, u"new"_s}, {u"new"_s, u"3"_s}, {u"z"_s, u"2"_s}};
    EXPECT_EQ(section, expected);
    EXPECT_TRUE(ini.GetIniSection(u"none"_s).isEmpty());
}

TEST_F(IniFile, WriteReplacesTheFileInsteadOfRewritingIt) {
    writeFile("[a]\r\nx=1\r\n");
    const QString link = dir.filePath(u"old.ini"_s);
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(link).constData()), 0);
    ini.WriteIniKey(u"a"_s, u"x"_s, u"2"_s);
    // The old file is untouched (a reader never sees it half written); the name now
    // holds a new file, and no temporary file is left behind.
    QFile old(link);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "[a]\r\nx=1\r\n");
    EXPECT_EQ(fileBytes(), "[a]\r\nx=2\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{u"old.ini"_s, u"settings.ini"_s}));
}

TEST_F(IniFile, AFileThatCannotBeReadIsNeverOverwritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    writeFile("[a]\r\nx=1\r\n");
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    ini.WriteIniKey(u"a"_s, u"y"_s, u"2"_s);
    ini.DelIniSec(u"a"_s);
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(fileBytes(), "[a]\r\nx=1\r\n");
}

TEST_F(IniFile, AReplacedFileKeepsItsPermissions) {
    writeFile("[a]\r\nx=1\r\n");
    ASSERT_TRUE(
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ini.WriteIniKey(u"a"_s, u"x"_s, u"2"_s);

    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(fileBytes(), "[a]\r\nx=2\r\n");
}

// Nothing is written through a symbolic link nor over it, whoever keeps the folder; a
// player's file that is a link is not read either. Each time, onSkipped hears why.
TEST_F(IniFile, ALinkIsNeverWrittenThrough) {
    writeFile("[a]\r\nx=1\r\n");
    const QString link = dir.filePath(u"link.ini"_s);
    ASSERT_TRUE(QFile::link(path(), link));
    std::vector<platform::FileSkip> heard;
    ini.onSkipped = [&](platform::FileSkip why) { heard.push_back(why); };

    ini.INIFileName(link, platform::FileKeeper::Install);
    EXPECT_EQ(ini.GetIniKey(u"a"_s, u"x"_s), u"1"_s) << "an installed link is read";
    ini.WriteIniKey(u"a"_s, u"x"_s, u"2"_s);
    ini.INIFileName(link, platform::FileKeeper::Player);
    EXPECT_EQ(ini.GetIniKey(u"a"_s, u"x"_s), QString());
    ini.WriteIniKey(u"a"_s, u"x"_s, u"3"_s);

    EXPECT_EQ(fileBytes(), "[a]\r\nx=1\r\n");
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), path());
    EXPECT_EQ(heard, std::vector<platform::FileSkip>(3, platform::FileSkip::Link));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), (QStringList{u"link.ini"_s, u"settings.ini"_s}));
}

TEST_F(IniFile, ANewFileGetsThePermissionsTheUserSetsForNewFiles) {
    const mode_t before = ::umask(027);
    ini.WriteIniKey(u"a"_s, u"x"_s, u"1"_s);
    ::umask(before);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(fileBytes(), "[a]\r\nx=1\r\n");
}

TEST_F(IniFile, AFileTheUserMayNotWriteIsNeverReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes every file";
    writeFile("[a]\r\nx=1\r\n");
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner));
    ini.WriteIniKey(u"a"_s, u"x"_s, u"2"_s);
    EXPECT_EQ(fileBytes(), "[a]\r\nx=1\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"settings.ini"_s});
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

TEST_F(IniFile, AWriteIntoAMissingFolderFailsSilently) {
    ini.INIFileName(dir.filePath(u"no/such/folder/x.ini"_s));
    ini.WriteIniKey(u"a"_s, u"k"_s, u"v"_s);
    EXPECT_EQ(ini.GetIniKey(u"a"_s, u"k"_s), u""_s);
    EXPECT_FALSE(QDir(dir.filePath(u"no"_s)).exists());
}

} // namespace
