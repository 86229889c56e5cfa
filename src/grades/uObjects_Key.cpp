// The grading key and its packed form.

#include "grades/uObjects.h"

#include "grades/uAnsi.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

// Reads 4 bytes as a little-endian 32-bit integer, with no alignment needed.
int32_t readInt(const char* p) { return qFromLittleEndian<int32_t>(p); }

// Reads 8 little-endian bytes and copies their bits into a double, which reads an IEEE value
// stored on any byte order.
double readDouble(const char* p)
{
    const auto bits = qFromLittleEndian<uint64_t>(p);
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void writeInt(char* p, int32_t v) { qToLittleEndian<int32_t>(v, p); }

void writeDouble(char* p, double d)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof d);
    qToLittleEndian<uint64_t>(bits, p);
}

QString nameOf(const char* head)
{
    // The name field is a length byte followed by the characters; the length is capped at
    // KeyNameMax.
    const int length = std::min<int>(static_cast<unsigned char>(head[0]), KeyNameMax);
    return FromAnsi(head + 1, length);
}

}  // namespace

// Reads the name straight from a packed key without building it. The length is also capped at the
// bytes after the length byte. Example: a 5-byte blob whose length byte says 20 gives 4
// characters.
QString KeyInfoName(const QByteArray& blob)
{
    if (blob.isEmpty())
        return QString();
    const int length = std::min<int>({static_cast<unsigned char>(blob[0]), KeyNameMax, int(blob.size()) - 1});
    return FromAnsi(blob.constData() + 1, length);
}

std::unique_ptr<TKeyParam> TKeyParam::CreateFromKeyInfo(const QByteArray& blob, int KeyID)
{
    // A blob too short for the header gives no key at all, so callers must expect null.
    if (blob.size() < KeyInfoKopf)
        return nullptr;
    auto key = std::make_unique<TKeyParam>();
    const char* p = blob.constData();
    key->KeyID = KeyID;
    // The name field is copied raw, length byte included; the header integers follow at fixed
    // offsets 16 to 36.
    std::memcpy(key->name_.data(), p, key->name_.size());
    key->MaxPunkte = readInt(p + 16);
    key->Flags = readInt(p + 20);
    key->Reserved1 = readInt(p + 24);
    key->Steps = readInt(p + 28);
    key->Punktemin = readInt(p + 32);
    key->Reserved2 = readInt(p + 36);
    // Whole rows only: bytes after the last whole row are not a row.
    const int rows = (blob.size() - KeyInfoKopf) / KeyInfoZeile;
    key->Entries.resize(rows);
    for (int i = 0; i < rows; ++i) {
        const char* row = p + KeyInfoKopf + i * KeyInfoZeile;
        // Each row holds Grenze at offset 0, Note at 8 and Tendenz as the byte at 16.
        key->Entries[i] = {readDouble(row), readDouble(row + 8), static_cast<uint8_t>(row[16])};
    }
    return key;
}

QByteArray TKeyParam::ToKeyInfo() const
{
    // Zero-filled, so any byte of the header or a row not written below stays zero. The layout is
    // the one CreateFromKeyInfo reads.
    QByteArray blob(KeyInfoKopf + KeyInfoZeile * Count(), '\0');
    char* p = blob.data();
    std::memcpy(p, name_.data(), name_.size());
    writeInt(p + 16, MaxPunkte);
    writeInt(p + 20, Flags);
    writeInt(p + 24, Reserved1);
    writeInt(p + 28, Steps);
    writeInt(p + 32, Punktemin);
    writeInt(p + 36, Reserved2);
    for (int i = 0; i < Count(); ++i) {
        char* row = p + KeyInfoKopf + i * KeyInfoZeile;
        writeDouble(row, Entries[i].Grenze);
        writeDouble(row + 8, Entries[i].Note);
        row[16] = static_cast<char>(Entries[i].Tendenz);
    }
    return blob;
}

QString TKeyParam::Name() const { return nameOf(name_.data()); }

void TKeyParam::SetName(const QString& name)
{
    // Cut to KeyNameMax characters before conversion; the length byte then holds the converted
    // byte count.
    const QByteArray bytes = ToAnsi(name.left(KeyNameMax));
    name_.fill(0);
    name_[0] = static_cast<char>(bytes.size());
    std::memcpy(name_.data() + 1, bytes.constData(), bytes.size());
}

TKeyArt TKeyParam::Art() const
{
    // Without kfPunkte the key weights part grades, whatever its other bits are; kfProzent is
    // tested before kfLinear, so it wins when both are set.
    if (!(Flags & kfPunkte))
        return kaGewichtung;
    if (Flags & kfProzent)
        return kaProzent;
    if (Flags & kfLinear)
        return kaLinear;
    return kaPunkte;
}

void TKeyParam::SetArt(TKeyArt art)
{
    // Only the three type bits are cleared; every other flag is kept.
    Flags &= ~(kfProzent | kfPunkte | kfLinear);
    switch (art) {
    case kaGewichtung: break;
    case kaPunkte: Flags |= kfPunkte; break;
    case kaProzent: Flags |= kfPunkte | kfProzent; break;
    case kaLinear: Flags |= kfPunkte | kfLinear; break;
    }
}

bool TKeyParam::Equals(const TKeyParam* other) const
{
    if (!other)
        return false;
    // KeyID and Reserved1 are not compared, so keys differing only there are equal.
    if (Name() != other->Name() || MaxPunkte != other->MaxPunkte || Flags != other->Flags || Steps != other->Steps ||
        Punktemin != other->Punktemin || Reserved2 != other->Reserved2 || Count() != other->Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TKeyEntry& a = Entries[i];
        const TKeyEntry& b = other->Entries[i];
        // Boundaries and grades are compared within 0.00001, so values that differ only by
        // floating-point rounding still match.
        if (std::fabs(a.Grenze - b.Grenze) > 0.00001 || std::fabs(a.Note - b.Note) > 0.00001 || a.Tendenz != b.Tendenz)
            return false;
    }
    return true;
}

std::unique_ptr<TKeyParam> TKeyParam::Clone() const { return std::make_unique<TKeyParam>(*this); }

// A negative count empties the key.
void TKeyParam::SetCount(int n) { Entries.resize(std::max(n, 0)); }

QString TKeyParam::ToText() const
{
    return Name() + ": Punktemax(" + IntToStr(MaxPunkte) + ") Punktemin(" + IntToStr(Punktemin) + ")";
}
