/*
 * Turns RTF bytes into the plain text a rich-edit control shows, and decodes non-RTF bytes as
 * UTF-8 or Windows-1252. RtfToPlainText looks for the "{\rtf" header and otherwise hands the bytes
 * to DecodeText. RTF goes through RtfReader, a single forward pass over the bytes. The reader
 * gathers raw text bytes in a buffer and decodes them in one piece whenever a Unicode character or
 * fixed text must be appended, so multi-byte code-page sequences stay whole. Group state (skipping
 * and the Unicode fallback count) is saved on '{' and restored on '}'.
 */
#include "platform/RichEdit.h"

#include <QSet>
#include <QStringDecoder>

namespace {

// Windows-1252 where it differs from Latin-1 (0x80..0x9F); 0 where it has
// no character, which is then kept as its Latin-1 control code.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes byte by byte through Cp1252Char, so each byte yields exactly one character and decoding
// cannot fail.
QString decodeCp1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += Cp1252Char(static_cast<unsigned char>(c));
    return out;
}

// Destinations whose text is not part of what the reader sees.
const QSet<QByteArray>& skippedDestinations()
{
    // Matched only against the first control word of a group (see controlWord), so one of these
    // words appearing later in a group has no effect.
    static const QSet<QByteArray> names{"fonttbl",      "colortbl",  "stylesheet", "info",
                                        "pict",         "header",    "headerl",    "headerr",
                                        "headerf",      "footer",    "footerl",    "footerr",
                                        "footerf",      "fldinst",   "listtable",  "listoverridetable",
                                        "rsidtbl",      "generator", "themedata",  "colorschememapping",
                                        "latentstyles", "datastore", "xmlnstbl",   "revtbl",
                                        "filetbl",      "object",    "objdata",    "footnote",
                                        "annotation",   "bkmkstart", "bkmkend",    "private",
                                        "pgdsctbl",     "mmathPr"};
    return names;
}

// Holds a reference to its input, so the QByteArray given to the constructor must outlive the
// reader; RtfToPlainText uses the reader as a temporary within one expression.
class RtfReader {
public:
    explicit RtfReader(const QByteArray& rtf) : s_(rtf) {}

    QString Read()
    {
        // Every branch advances i_ before acting, so each pass consumes at least one byte.
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '{') {
                ++i_;
                stack_.push_back(state_);
                state_.destinationStart = true;
            } else if (c == '}') {
                ++i_;
                // An unmatched '}' keeps the current state instead of popping an empty stack.
                if (!stack_.empty()) {
                    state_ = stack_.back();
                    stack_.pop_back();
                }
            } else if (c == '\\') {
                ++i_;
                controlWord();
            } else if (c == '\r' || c == '\n') {
                ++i_;
            } else {
                ++i_;
                byteOut(static_cast<unsigned char>(c));
            }
        }
        flushBytes();
        return out_;
    }

private:
    // Formatting state per group, saved and restored by braces.
    struct State {
        // When set, text in this group and its nested groups is discarded.
        bool skip = false;
        // True until the first control word or symbol after '{'.
        bool destinationStart = false;
        int unicodeSkip = 1;
    };

    void controlWord()
    {
        if (i_ >= s_.size())
            return;
        const char c = s_[i_];
        // A non-letter after the backslash is a control symbol such as \' or \{, consumed as one
        // character.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
            ++i_;
        const QByteArray word = s_.mid(start, i_ - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = i_;
        if (i_ < s_.size() && (s_[i_] == '-' || std::isdigit(static_cast<unsigned char>(s_[i_])))) {
            ++i_;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
                ++i_;
            param = s_.mid(numStart, i_ - numStart).toInt(&hasParam);
        }
        // One space after a control word is its delimiter, not text, so it is consumed.
        if (i_ < s_.size() && s_[i_] == ' ')
            ++i_;
        // Cleared before apply runs, so only a group's first word can open a skipped destination.
        const bool first = state_.destinationStart;
        state_.destinationStart = false;
        if (first && skippedDestinations().contains(word)) {
            state_.skip = true;
            return;
        }
        apply(word, hasParam, param);
    }

    void apply(const QByteArray& word, bool hasParam, int param)
    {
        // Breaks and tabs go through textOut, which flushes pending bytes first and so keeps the
        // text in order.
        if (word == "par" || word == "line" || word == "sect" || word == "row")
            textOut(QStringLiteral("\r\n"));
        else if (word == "tab" || word == "cell")
            textOut(QStringLiteral("\t"));
        else if (word == "emdash")
            textOut(QString(QChar(0x2014)));
        else if (word == "endash")
            textOut(QString(QChar(0x2013)));
        else if (word == "bullet")
            textOut(QString(QChar(0x2022)));
        else if (word == "lquote")
            textOut(QString(QChar(0x2018)));
        else if (word == "rquote")
            textOut(QString(QChar(0x2019)));
        else if (word == "ldblquote")
            textOut(QString(QChar(0x201C)));
        else if (word == "rdblquote")
            textOut(QString(QChar(0x201D)));
        else if (word == "uc" && hasParam)
            state_.unicodeSkip = param;
        else if (word == "u" && hasParam)
            unicode(param);
        else if (word == "ansicpg" && hasParam)
            codePage(param);
        else if (word == "bin" && hasParam && param > 0)
            i_ += param;
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}': byteOut(static_cast<unsigned char>(c)); break;
        case '~': textOut(QString(QChar(0x00A0))); break;
        case '_': textOut(QString(QChar(0x2011))); break;
        case '-': break;  // optional hyphen: shown only where a line breaks
        // \* marks the group as an ignorable destination, so the rest of the group is skipped.
        case '*': state_.skip = true; break;
        case '\'':
            // Needs two more bytes: "\'e9" adds the byte 0xE9 in the current code page. A shorter
            // tail leaves i_ where it is.
            if (i_ + 2 <= s_.size()) {
                bool ok = false;
                const int v = s_.mid(i_, 2).toInt(&ok, 16);
                i_ += 2;
                if (ok)
                    byteOut(static_cast<unsigned char>(v));
            }
            break;
        case '\r':
        case '\n':
            textOut(QStringLiteral("\r\n"));  // a backslash before a line end is \par
            break;
        default: break;
        }
        // Any control symbol uses up the group's first position, so a later word can no longer
        // start a skipped destination.
        state_.destinationStart = false;
    }

    void unicode(int code)
    {
        if (code < 0)
            code += 65536;
        // Flushes pending code-page bytes first so they appear before this character.
        flushBytes();
        if (!state_.skip)
            out_ += QChar(static_cast<char16_t>(code));
        // The characters that stand in for it for readers without Unicode.
        for (int n = state_.unicodeSkip; n > 0 && i_ < s_.size();) {
            // A \'hh fallback counts as one character, and all four of its bytes are skipped.
            if (s_[i_] == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                i_ += 4;
                --n;
            } else if (s_[i_] == '{' || s_[i_] == '}') {
                // A brace ends the fallback early and leaves the group structure to Read.
                break;
            } else if (s_[i_] == '\\') {
                ++i_;
                while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])))
                    ++i_;
                while (i_ < s_.size() && (s_[i_] == '-' || std::isdigit(static_cast<unsigned char>(s_[i_]))))
                    ++i_;
                if (i_ < s_.size() && s_[i_] == ' ')
                    ++i_;
                --n;
            } else {
                ++i_;
                --n;
            }
        }
    }

    void codePage(int page)
    {
        // 1252 keeps the built-in table. Any other page Qt knows replaces the decoder, and an
        // unknown page leaves the previous decoder in place.
        if (page == 1252)
            return;
        auto decoder = QStringDecoder(QByteArray("windows-" + QByteArray::number(page)).constData());
        if (decoder.isValid())
            decoder_ = std::move(decoder);
    }

    void byteOut(unsigned char c)
    {
        if (!state_.skip)
            bytes_ += static_cast<char>(c);
    }

    void textOut(const QString& text)
    {
        if (state_.skip)
            return;
        flushBytes();
        out_ += text;
    }

    void flushBytes()
    {
        if (bytes_.isEmpty())
            return;
        // A default-constructed decoder is invalid, which selects the Windows-1252 table.
        out_ += decoder_.isValid() ? decoder_.decode(bytes_) : decodeCp1252(bytes_);
        bytes_.clear();
    }

    // The caller's bytes; i_ is the read position in them.
    const QByteArray& s_;
    qsizetype i_ = 0;
    State state_;
    std::vector<State> stack_;
    // Undecoded text bytes waiting for the next flush; out_ is the result built so far.
    QByteArray bytes_;
    QString out_;
    QStringDecoder decoder_;
};

}  // namespace

QChar Cp1252Char(unsigned char c)
{
    // Only bytes 0x80..0x9F consult the table, and zero entries fall through. A byte outside that
    // range, such as 0xE9, returns U+00E9 unchanged.
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80])
        return QChar(kCp1252High[c - 0x80]);
    return QChar(c);
}

QString DecodeText(const QByteArray& bytes)
{
    // Decoding the whole buffer statelessly lets hasError report any invalid sequence, which
    // decides between UTF-8 and the Windows-1252 fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        // Only a leading byte-order mark is removed.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return decodeCp1252(bytes);
}

QString RtfToPlainText(const QByteArray& rtf)
{
    // Whitespace may come before "{\rtf"; any other start is treated as plain text.
    if (!rtf.trimmed().startsWith("{\\rtf"))
        return DecodeText(rtf);
    QString text = RtfReader(rtf).Read();
    // The last paragraph mark closes the document; the control shows no empty line after it.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text;
}
