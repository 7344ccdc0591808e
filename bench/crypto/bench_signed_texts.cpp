// What signed texts cost: making the block of one text (signing with a
// 4096-bit account key, on the crypto worker in the program; goal ≤ 10 ms),
// checking one (goal ≤ 1 ms), a history page of 100 signed texts checked in
// one go (the converter does it on the window's thread; goal: no more than
// 16 ms), the block's size (goal: under 1 KiB), and keeping the newest 20,000
// nonces beside the contact key store (sealed on the window's thread, written
// on the store's writer; the measured time includes the write). Prints the
// first run, and the minimum and median of wall (processor) time.

#include "../support/Timing.h"
#include "ContactKeys.h"
#include "SignedBlock.h"
#include "ZK_Crypt.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRuns = 25;
constexpr int kPage = 100;

void print(const char *what, const bench::Summary &summary)
{
    std::printf("%-40s first %8.3f ms (%8.3f)  min %8.3f ms (%8.3f)  median %8.3f ms (%8.3f)\n", what,
                summary.first.wall, summary.first.cpu, summary.min.wall, summary.min.cpu, summary.median.wall,
                summary.median.cpu);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    const auto [publicKey, privateKey] = ZK_Crypt::generateRsaKeys();
    const ZK_Crypt::WriteKey key {ZK_Crypt::genKey(ZK_Crypt::kKeySize, true), 4};
    const QByteArray visible
        = QStringLiteral("Встреча переносится на четверг, 10:00, переговорная 3").toUtf8();
    const QString conversation = SignedBlock::dialogConversation(17, 42);

    std::vector<bench::Sample> signing;
    QByteArray block;
    for (int run = 0; run < kRuns; ++run) {
        bench::Stopwatch watch;
        block = ZK_Crypt::signedBlockOf(visible, 17, conversation, key, privateKey);
        signing.push_back(watch.elapsed());
    }
    const SignedBlock::Read read = SignedBlock::decode(block);
    std::vector<bench::Sample> checking;
    bool valid = true;
    for (int run = 0; run < kRuns; ++run) {
        bench::Stopwatch watch;
        valid = valid
            && ZK_Crypt::verifyPss(SignedBlock::signedBytes(visible, SignedBlock::decode(block).fields),
                                   read.signature, publicKey);
        checking.push_back(watch.elapsed());
    }
    std::vector<bench::Sample> pages;
    for (int run = 0; run < 5; ++run) {
        bench::Stopwatch watch;
        for (int text = 0; text < kPage; ++text)
            valid = valid
                && ZK_Crypt::verifyPss(SignedBlock::signedBytes(visible, SignedBlock::decode(block).fields),
                                       read.signature, publicKey);
        pages.push_back(watch.elapsed());
    }
    // What 20,000 kept nonces look like: "<conversation>\t<nonce>\t<message id>".
    QByteArray kept;
    for (int nonce = 0; nonce < 20000; ++nonce)
        kept += "c" + QByteArray::number(nonce % 40) + '\t'
            + ZK_Crypt::genKey(SignedBlock::kNonceSize, true).toBase64() + '\t'
            + QByteArray::number(nonce + 1) + '\n';
    QTemporaryDir folder;
    ContactKeys store;
    store.setKeyWrap(
        [&](const QByteArray &bytes) { return ZK_Crypt::RSA_Encrypt(bytes, publicKey).toBase64(); },
        [&](const QByteArray &wrapped) {
            return ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(wrapped), privateKey);
        });
    store.open(folder.filePath(QStringLiteral("bench.keys")), false);
    store.flush();
    std::vector<bench::Sample> keeping;
    for (int run = 0; run < 5; ++run) {
        kept[kept.size() - 2] = char('0' + run); // another body each time
        bench::Stopwatch watch;
        store.setSeenTexts(kept);
        store.flush();
        keeping.push_back(watch.elapsed());
    }
    std::printf("signed texts (4096-bit account key), block of %d bytes (limit %d), %s\n", int(block.size()),
                SignedBlock::kMaxSize, valid ? "every check passed" : "A CHECK FAILED");
    print("sign one text (goal <= 10 ms)", bench::summarise(signing));
    print("check one text (goal <= 1 ms)", bench::summarise(checking));
    print("check a page of 100 (goal <= 16 ms)", bench::summarise(pages));
    std::printf("%d bytes of kept nonces\n", int(kept.size()));
    print("keep 20,000 nonces (seal and write)", bench::summarise(keeping));
    return valid ? 0 : 1;
}
