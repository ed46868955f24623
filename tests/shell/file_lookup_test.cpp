#include "shell/file_lookup.h"

#include "runtime/runtime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"Tolvane.exe", "vidiosetting.ini", "b.txt", "a.txt", ".hidden.ini"}) touch(name);
        QDir(dir.path()).mkdir("folder.ini");
    }
    void touch(const QString& name) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString at(const QString& spec) const { return dir.path() + "/" + spec; }
    QTemporaryDir dir;
};

TEST_F(FileLookupTest, GivesTheStoredNameOfTheFirstNormalFile) {
    struct Case {
        const char* spec;
        const char* expected;
    };
    const Case cases[] = {
        {"vidiosetting.ini", "vidiosetting.ini"},
        {"VIDIOSETTING.INI", "vidiosetting.ini"}, // the match ignores case, the name is as stored
        {"tolvane.exe", "Tolvane.exe"},
        {"*.txt", "a.txt"}, // wildcards; first in name order
        {"?.txt", "a.txt"},
        {"*.ini", "vidiosetting.ini"}, // neither the hidden file nor the folder
        {"folder.ini", ""},
        {".hidden.ini", ""},
        {"missing.ini", ""},
        {"nofolder/vidiosetting.ini", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::firstMatchingFile(at(c.spec)), QString(c.expected)) << c.spec;
}

// Blanks, semicolons and brackets are ordinary letters of a name: only * and ? are wildcards.
TEST_F(FileLookupTest, OnlyStarAndQuestionMarkAreWildcards) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("odd"));
    for (const char* name :
         {"odd/my file.ini", "odd/file.ini", "odd/set[1].ini", "odd/set1.ini", "odd/a;b.ini", "odd/b.ini"})
        touch(name);
    struct Case {
        const char* spec;
        const char* expected;
    };
    const Case cases[] = {
        {"odd/my file.ini", "my file.ini"}, {"odd/MY FILE.INI", "my file.ini"}, {"odd/set[1].ini", "set[1].ini"},
        {"odd/set1.ini", "set1.ini"},       {"odd/a;b.ini", "a;b.ini"},         {"odd/*file.ini", "file.ini"},
        {"odd/my*.ini", "my file.ini"},     {"odd/set?1?.ini", "set[1].ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::firstMatchingFile(at(c.spec)), QString(c.expected)) << c.spec;
}

TEST_F(FileLookupTest, EmptyOrNulSpecificationRaisesBadFileName) {
    for (const QString& spec : {QString(), at("a") + QChar(0) + ".txt"}) {
        try {
            shell::firstMatchingFile(spec);
            ADD_FAILURE() << "no error for " << spec.toStdString();
        } catch (const rt::RuntimeError& e) { EXPECT_EQ(e.number(), 52); }
    }
}

} // namespace
