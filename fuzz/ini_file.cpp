// Arbitrary bytes as an INI file: the reader must give back untouched files byte for
// byte, and a key written with a plain name and value must read back unchanged.
#include "shell/ini_file.h"
#include "runtime/gbk.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>

namespace {

bool isLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// No line breaks or NUL, no blanks at the ends, whole two-byte characters only, and
// none of the characters that give a line its meaning.
bool plain(const QByteArray& s, const char* forbidden) {
    if (s.isEmpty() || s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t') return false;
    // Line breaks and NUL never occur in GBK text, not even as trail bytes.
    if (s.contains('\r') || s.contains('\n') || s.contains('\0')) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (std::strchr(forbidden, s[i])) return false;
        if (isLead(s[i]) && ++i == s.size()) return false;
    }
    return true;
}

bool plainValue(const QByteArray& v) {
    if (v.isEmpty()) return true;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return false;
    return plain(v, "");
}

QByteArray take(FuzzedDataProvider& in, std::size_t maxLength) {
    return QByteArray::fromStdString(in.ConsumeRandomLengthString(maxLength));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const QByteArray section = take(in, 24);
    const QByteArray key = take(in, 24);
    const QByteArray value = take(in, 64);
    const QByteArray file = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());

    shell::IniDocument document(file);
    if (document.bytes() != file) std::abort();
    if (const auto found = document.value(section, key)) (void)gbk::decode(*found);

    const bool roundTrip = plain(section, "[];") && plain(key, "=[;") && plainValue(value);
    document.setValue(section, key, value);
    const shell::IniDocument reread(document.bytes());
    if (roundTrip && (document.value(section, key) != value || reread.value(section, key) != value)) std::abort();

    document.removeKey(section, key);
    document.removeSection(section);
    (void)shell::IniDocument(document.bytes()).value(section, key);
    return 0;
}
