#pragma once

// Searches this process's own memory for copies of secret bytes: every
// readable mapping, read through /proc/self/mem (so freed memory that the
// address sanitizer keeps in quarantine, and poisoned memory, are read
// without a report), for any run of kPiece bytes that equals a piece of a
// secret. The secrets themselves are held in a mapping of the search's own,
// which is not searched; so is its read buffer. The index holds only the
// first 8 bytes of each piece, which can never match a whole piece.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

class SecretSearch
{
public:
    static constexpr std::size_t kPiece = 32;

    explicit SecretSearch(std::size_t room = 64 * 1024)
        : m_room(room)
    {
        m_secrets = static_cast<unsigned char *>(
            ::mmap(nullptr, m_room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        m_buffer = static_cast<unsigned char *>(
            ::mmap(nullptr, kChunk + kPiece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        m_bits.assign(std::size_t(1) << (kBitsLog2 - 6), 0);
    }
    ~SecretSearch()
    {
        if (m_secrets != MAP_FAILED) {
            std::memset(m_secrets, 0, m_room);
            ::munmap(m_secrets, m_room);
        }
        if (m_buffer != MAP_FAILED)
            ::munmap(m_buffer, kChunk + kPiece);
    }
    SecretSearch(const SecretSearch &) = delete;
    SecretSearch &operator=(const SecretSearch &) = delete;

    bool isValid() const { return m_secrets != MAP_FAILED && m_buffer != MAP_FAILED; }

    // Reads a file straight into the search's own mapping (no other copy is
    // made); the secret's bytes, or null when it cannot be read.
    const unsigned char *load(const QString &path, std::size_t *length)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        unsigned char *at = m_secrets + m_used;
        ssize_t got = 0;
        std::size_t total = 0;
        while ((got = ::read(fd, at + total, m_room - m_used - total)) > 0)
            total += std::size_t(got);
        ::close(fd);
        if (got < 0 || m_used + total >= m_room)
            return nullptr;
        m_used += total;
        *length = total;
        return at;
    }

    // Every piece of the secret that starts at from or later, named what.
    void addPieces(const unsigned char *secret, std::size_t length, std::size_t from, const QString &what)
    {
        for (std::size_t offset = from; offset + kPiece <= length; ++offset) {
            const unsigned char *piece = secret + offset;
            m_bits[hashOf(load32(piece)) >> 6] |= std::uint64_t(1) << (hashOf(load32(piece)) & 63);
            m_index[load64(piece)].push_back(int(m_pieces.size()));
            m_pieces.push_back({piece, what, offset});
        }
    }
    std::size_t pieceCount() const { return m_pieces.size(); }

    // Where pieces were found: one line for each copy.
    QStringList scan(qint64 *scanned = nullptr) const
    {
        std::vector<Hit> found;
        QFile maps(QStringLiteral("/proc/self/maps"));
        const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        if (!maps.open(QIODevice::ReadOnly) || mem < 0)
            return {QStringLiteral("cannot read /proc/self/maps or /proc/self/mem")};
        const bool asan = ::dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
        const QList<QByteArray> mapLines = maps.readAll().split('\n');
        qint64 total = 0;
        for (const QByteArray &line : mapLines) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2 || !fields.at(1).startsWith('r'))
                continue;
            const QList<QByteArray> range = fields.at(0).split('-');
            const std::uintptr_t begin = std::uintptr_t(range.value(0).toULongLong(nullptr, 16));
            const std::uintptr_t end = std::uintptr_t(range.value(1).toULongLong(nullptr, 16));
            const QByteArray name = fields.size() > 5 ? fields.at(5) : QByteArray();
            // The address sanitizer's shadow (and any other reservation of
            // that size) holds no program data.
            if (end <= begin || end - begin > (std::uintptr_t(1) << 32) || name == "[vvar]"
                || name == "[vsyscall]" || (asan && begin >= kShadowBegin && end <= kShadowEnd))
                continue;
            // The search's own mappings are left out (the kernel may have
            // merged them with a neighbour).
            std::vector<std::pair<std::uintptr_t, std::uintptr_t>> parts {{begin, end}};
            for (const auto &own : {std::make_pair(std::uintptr_t(m_secrets), m_room),
                                    std::make_pair(std::uintptr_t(m_buffer), kChunk + kPiece)}) {
                std::vector<std::pair<std::uintptr_t, std::uintptr_t>> kept;
                for (const auto &part : parts) {
                    if (own.first >= part.second || own.first + own.second <= part.first) {
                        kept.push_back(part);
                        continue;
                    }
                    if (part.first < own.first)
                        kept.push_back({part.first, own.first});
                    if (own.first + own.second < part.second)
                        kept.push_back({own.first + own.second, part.second});
                }
                parts = kept;
            }
            for (const auto &part : parts) {
                total += qint64(part.second - part.first);
                scanRange(mem, part.first, part.second, name, &found);
            }
        }
        ::close(mem);
        if (scanned)
            *scanned = total;
        QStringList lines;
        for (const Hit &hit : found)
            lines.append(QStringLiteral("%1 bytes %2..%3 at 0x%4 in %5")
                             .arg(*hit.what)
                             .arg(hit.offset)
                             .arg(hit.offset + hit.length)
                             .arg(quint64(hit.address), 0, 16)
                             .arg(QString::fromLatin1(hit.mapping.isEmpty() ? "[anonymous]" : hit.mapping)));
        return lines;
    }

private:
    struct Piece
    {
        const unsigned char *at;
        QString what;
        std::size_t offset;
    };

    struct Hit
    {
        const QString *what;
        std::size_t offset; // in the secret
        std::uintptr_t address;
        std::size_t length;
        QByteArray mapping;
    };

    static constexpr std::size_t kChunk = 1 << 20;
    static constexpr int kBitsLog2 = 24;
    static constexpr std::uintptr_t kShadowBegin = 0x00007fff8000;
    static constexpr std::uintptr_t kShadowEnd = 0x10007fff8000;

    static std::uint32_t load32(const unsigned char *at)
    {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    static std::uint64_t load64(const unsigned char *at)
    {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    static std::uint32_t hashOf(std::uint32_t value) { return (value * 2654435761u) >> (32 - kBitsLog2); }

    __attribute__((optimize("O2"))) void scanRange(int mem, std::uintptr_t begin, std::uintptr_t end,
                                                   const QByteArray &name, std::vector<Hit> *found) const
    {
        std::size_t carried = 0; // the last bytes of the previous chunk
        for (std::uintptr_t at = begin; at < end;) {
            const std::size_t want = std::min<std::uintptr_t>(kChunk, end - at);
            const ssize_t got = ::pread(mem, m_buffer + carried, want, off_t(at));
            if (got <= 0) {
                // A page that cannot be read (a guard page): skip it.
                at += std::min<std::uintptr_t>(4096, end - at);
                carried = 0;
                continue;
            }
            const std::size_t size = carried + std::size_t(got);
            const std::uintptr_t base = at - carried;
            for (std::size_t i = 0; i + kPiece <= size; ++i) {
                const std::uint32_t hash = hashOf(load32(m_buffer + i));
                if (!(m_bits[hash >> 6] & (std::uint64_t(1) << (hash & 63))))
                    continue;
                const auto candidates = m_index.find(load64(m_buffer + i));
                if (candidates == m_index.end())
                    continue;
                for (const int index : candidates->second) {
                    const Piece &piece = m_pieces[std::size_t(index)];
                    if (std::memcmp(piece.at, m_buffer + i, kPiece) != 0)
                        continue;
                    // A copy longer than a piece is one line: the pieces
                    // that follow extend it.
                    if (!found->empty()) {
                        Hit &last = found->back();
                        if (*last.what == piece.what && last.offset + last.length == piece.offset + kPiece - 1
                            && last.address + last.length == base + i + kPiece - 1) {
                            ++last.length;
                            continue;
                        }
                    }
                    found->push_back({&piece.what, piece.offset, base + i, kPiece, name});
                }
            }
            carried = std::min<std::size_t>(size, kPiece - 1);
            std::memmove(m_buffer, m_buffer + size - carried, carried);
            at += std::uintptr_t(got);
        }
    }

    std::size_t m_room;
    std::size_t m_used = 0;
    unsigned char *m_secrets = static_cast<unsigned char *>(MAP_FAILED);
    unsigned char *m_buffer = static_cast<unsigned char *>(MAP_FAILED);
    std::vector<std::uint64_t> m_bits;
    std::unordered_map<std::uint64_t, std::vector<int>> m_index;
    std::vector<Piece> m_pieces;
};
