/*
 * Encrypts and decrypts single blocks with Rijndael, byte by byte, on a state stored column after
 * column: row r of column c lies at index r + 4 * c. The constructor expands the key once into the
 * round keys; EncryptBlock and DecryptBlock then only read these and work on a stack copy of the
 * block, so calls may come in any order. The substitution tables are built at the first use and
 * shared by all objects. Round keys and working state are wiped when they are done with.
 */
#include "RijndaelBlock.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace Sonvia {
namespace Plugins {

namespace {

// The two tables undo each other: inverse[forward[x]] is x for each byte value x.
struct SubstitutionTables {
    unsigned char forward[256];
    unsigned char inverse[256];
};

// The value is widened to int, so the cast drops the bits pushed past bit 7 while the right shift
// brings them back at the bottom: 0x81 by 1 gives 0x03.
unsigned char RotateLeft(unsigned char value, int shift)
{
    return static_cast<unsigned char>((value << shift) | (value >> (8 - shift)));
}

// Multiplies by x in GF(2^8). A bit pushed out at the top is folded back as 0x1b: 0x40 gives 0x80,
// and 0x80 gives 0x1b.
unsigned char TimesX(unsigned char value)
{
    return static_cast<unsigned char>((value << 1) ^ ((value & 0x80) ? 0x1b : 0));
}

// Shift-and-add in GF(2^8): a doubles at each step and is added where b has a bit. For b = 14 the
// product is 2a ^ 4a ^ 8a.
unsigned char Multiply(unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    while (b != 0) {
        if (b & 1)
            product ^= a;
        a = TimesX(a);
        b >>= 1;
    }
    return product;
}

// The S-box from its definition: the multiplicative inverse in GF(2^8)
// followed by the affine map. p walks the powers of 3, q the powers of its
// inverse, so q is always p's inverse.
SubstitutionTables MakeTables()
{
    SubstitutionTables tables{};
    unsigned char p = 1;
    unsigned char q = 1;
    do {
        // Times 3, as p ^ 2p. The powers of 3 pass through all 255 non-zero values before coming
        // back to 1, the start value, so the end test has to come after the first step.
        p = static_cast<unsigned char>(p ^ TimesX(p));
        // Divides q by 3. From q = 1 the three shifts give 0x03, 0x0f and 0xff; bit 7 is then set,
        // so 0x09 is added, giving 0xf6, and 3 times 0xf6 is 1 again.
        q = static_cast<unsigned char>(q ^ (q << 1));
        q = static_cast<unsigned char>(q ^ (q << 2));
        q = static_cast<unsigned char>(q ^ (q << 4));
        if (q & 0x80)
            q ^= 0x09;
        const unsigned char affine = static_cast<unsigned char>(
            q ^ RotateLeft(q, 1) ^ RotateLeft(q, 2) ^ RotateLeft(q, 3) ^ RotateLeft(q, 4));
        tables.forward[p] = static_cast<unsigned char>(affine ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and the walk never reaches it, so its entry is the affine constant
    // alone.
    tables.forward[0] = 0x63;
    for (int i = 0; i < 256; ++i)
        tables.inverse[tables.forward[i]] = static_cast<unsigned char>(i);
    return tables;
}

const SubstitutionTables& Tables()
{
    // A local static is initialized once even when several threads arrive together.
    static const SubstitutionTables tables = MakeTables();
    return tables;
}

// Row shifts by block length in words: 4 and 6 shift rows 1 to 3 by 1, 2, 3;
// 8 shifts them by 1, 3, 4.
int RowShift(int columns, int row)
{
    static const int shifts8[4] = {0, 1, 3, 4};
    return columns == 8 ? shifts8[row] : row;
}

// Each row of the matrix is 2, 3, 1, 1 rotated, with 3a written as TimesX(a) ^ a. The column is
// copied first because each result needs all four old bytes.
void MixColumns(unsigned char* state, int columns)
{
    for (int c = 0; c < columns; ++c) {
        unsigned char* column = state + 4 * c;
        const unsigned char a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
        column[0] = static_cast<unsigned char>(TimesX(a0) ^ TimesX(a1) ^ a1 ^ a2 ^ a3);
        column[1] = static_cast<unsigned char>(a0 ^ TimesX(a1) ^ TimesX(a2) ^ a2 ^ a3);
        column[2] = static_cast<unsigned char>(a0 ^ a1 ^ TimesX(a2) ^ TimesX(a3) ^ a3);
        column[3] = static_cast<unsigned char>(TimesX(a0) ^ a0 ^ a1 ^ a2 ^ TimesX(a3));
    }
}

// Undoes MixColumns with the inverse matrix, 14, 11, 13, 9 rotated by row.
void InverseMixColumns(unsigned char* state, int columns)
{
    for (int c = 0; c < columns; ++c) {
        unsigned char* column = state + 4 * c;
        const unsigned char a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
        column[0] = static_cast<unsigned char>(Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9));
        column[1] = static_cast<unsigned char>(Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13));
        column[2] = static_cast<unsigned char>(Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11));
        column[3] = static_cast<unsigned char>(Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14));
    }
}

}  // namespace

// The longer of key and block sets the rounds: 16 and 16 bytes give 4 + 6 = 10, a 32-byte one
// gives 14. The largest schedule, 8 * 15 = 120 words, fills the 480 bytes of roundKeys_ exactly.
RijndaelBlock::RijndaelBlock(const unsigned char* key, int keyLength, int blockLength)
    : columns_(blockLength / 4), rounds_(std::max(keyLength, blockLength) / 4 + 6)
{
    const SubstitutionTables& tables = Tables();
    const int keyWords = keyLength / 4;
    const int totalWords = columns_ * (rounds_ + 1);
    std::memcpy(roundKeys_, key, static_cast<std::size_t>(keyLength));
    unsigned char roundConstant = 1;
    for (int i = keyWords; i < totalWords; ++i) {
        unsigned char word[4];
        std::memcpy(word, roundKeys_ + 4 * (i - 1), 4);
        // The first word of each key-length group is rotated by one byte, substituted and given
        // the round constant. `first` keeps word[0], which is overwritten before it is needed.
        if (i % keyWords == 0) {
            const unsigned char first = word[0];
            word[0] = static_cast<unsigned char>(tables.forward[word[1]] ^ roundConstant);
            word[1] = tables.forward[word[2]];
            word[2] = tables.forward[word[3]];
            word[3] = tables.forward[first];
            // Doubled in the field, not as an integer: after 0x80 comes 0x1b.
            roundConstant = TimesX(roundConstant);
        } else if (keyWords > 6 && i % keyWords == 4) {
            // Reached with a 32-byte key only: the middle word of each group of eight is
            // substituted too, without rotation or constant.
            for (unsigned char& byte : word)
                byte = tables.forward[byte];
        }
        for (int b = 0; b < 4; ++b)
            roundKeys_[4 * i + b] = static_cast<unsigned char>(roundKeys_[4 * (i - keyWords) + b] ^ word[b]);
        OPENSSL_cleanse(word, sizeof word);
    }
}

RijndaelBlock::~RijndaelBlock()
{
    OPENSSL_cleanse(roundKeys_, sizeof roundKeys_);
}

void RijndaelBlock::AddRoundKey(unsigned char* state, int round) const
{
    const unsigned char* key = roundKeys_ + 4 * columns_ * round;
    for (int i = 0; i < 4 * columns_; ++i)
        state[i] ^= key[i];
}

// Row 0 stays where it is. Encryption takes column c from c + shift, the inverse from c - shift;
// adding columns_ keeps that from going negative: with 4 columns, c = 0 and shift 3 it is column
// 1.
void RijndaelBlock::ShiftRows(unsigned char* state, bool inverse) const
{
    unsigned char row[8];
    for (int r = 1; r < 4; ++r) {
        const int shift = RowShift(columns_, r);
        for (int c = 0; c < columns_; ++c) {
            const int from = inverse ? (c - shift + columns_) % columns_ : (c + shift) % columns_;
            row[c] = state[r + 4 * from];
        }
        for (int c = 0; c < columns_; ++c)
            state[r + 4 * c] = row[c];
    }
}

// The input is copied before anything is written, so `in` and `out` may be the same buffer.
void RijndaelBlock::EncryptBlock(const unsigned char* in, unsigned char* out) const
{
    const SubstitutionTables& tables = Tables();
    const int bytes = 4 * columns_;
    unsigned char state[32];
    std::memcpy(state, in, static_cast<std::size_t>(bytes));
    AddRoundKey(state, 0);
    for (int round = 1; round <= rounds_; ++round) {
        for (int i = 0; i < bytes; ++i)
            state[i] = tables.forward[state[i]];
        ShiftRows(state, false);
        // The last round has no column mixing; DecryptBlock counts on that when it starts.
        if (round != rounds_)
            MixColumns(state, columns_);
        AddRoundKey(state, round);
    }
    std::memcpy(out, state, static_cast<std::size_t>(bytes));
    OPENSSL_cleanse(state, sizeof state);
}

// Runs the rounds backwards with the inverse steps. The round key is added before the columns are
// unmixed, since encryption mixed first and added the key after.
void RijndaelBlock::DecryptBlock(const unsigned char* in, unsigned char* out) const
{
    const SubstitutionTables& tables = Tables();
    const int bytes = 4 * columns_;
    unsigned char state[32];
    std::memcpy(state, in, static_cast<std::size_t>(bytes));
    AddRoundKey(state, rounds_);
    for (int round = rounds_ - 1; round >= 0; --round) {
        ShiftRows(state, true);
        for (int i = 0; i < bytes; ++i)
            state[i] = tables.inverse[state[i]];
        AddRoundKey(state, round);
        // Round key 0 went in before any mixing, so nothing is left to unmix after it.
        if (round != 0)
            InverseMixColumns(state, columns_);
    }
    std::memcpy(out, state, static_cast<std::size_t>(bytes));
    OPENSSL_cleanse(state, sizeof state);
}

}  // namespace Plugins
}  // namespace Sonvia
