// The engine's crypt plugin called as the engine calls it: a page body with its header
// in clear just before it, and the key asked of the key holders by the archive's key
// name.
#include "crypto/archivekey.h"
#include "cryptplugin/keyholderplugin.h"
#include "cryptplugin/pagecipherplugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Firebird;

namespace {

ArchiveKey::Key keyOf(std::uint8_t base)
{
    ArchiveKey::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = std::uint8_t(base + 31 * i);
    return key;
}

// The program's side of the key question: answers every key name with one key, as a
// crypt callback that does not check the key itself would.
class FixedKeyCallback final : public ICryptKeyCallbackImpl<FixedKeyCallback, CheckStatusWrapper>
{
public:
    explicit FixedKeyCallback(const ArchiveKey::Key &key) : m_key(key) {}
    unsigned callback(unsigned, const void *, unsigned length, void *buffer)
    {
        if (length < m_key.size())
            return 0;
        std::memcpy(buffer, m_key.data(), m_key.size());
        return unsigned(m_key.size());
    }

private:
    ArchiveKey::Key m_key;
};

class Status
{
public:
    Status() : m_status(fb_get_master_interface()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    CheckStatusWrapper *operator->() { return &m_wrapper; }
    CheckStatusWrapper *get() { return &m_wrapper; }
    bool failed() const { return m_status->getState() & IStatus::STATE_ERRORS; }

private:
    IStatus *m_status;
    CheckStatusWrapper m_wrapper;
};

// A page as the engine holds it: the 16-byte header (type, flags, generation, scn,
// page number) and the body the plugin enciphers.
struct Page
{
    std::vector<std::uint8_t> bytes;
    Page(unsigned size, std::uint32_t number, std::uint32_t generation, std::uint8_t fill)
        : bytes(size, fill)
    {
        std::memset(bytes.data(), 0, 16);
        bytes[0] = 5; // a data page
        std::memcpy(bytes.data() + 4, &generation, 4);
        std::memcpy(bytes.data() + 12, &number, 4);
    }
    std::uint8_t *body() { return bytes.data() + 16; }
    unsigned bodySize() const { return unsigned(bytes.size() - 16); }
    std::vector<std::uint8_t> bodyBytes() const { return {bytes.begin() + 16, bytes.end()}; }
};

class PageCipherPluginTest : public ::testing::Test
{
protected:
    // Sets the key the way the engine does; true when the plugin took it.
    bool setKey(PageCipherPlugin &plugin, const ArchiveKey::Key &given,
                const ArchiveKey::Key &named)
    {
        FixedKeyCallback callback(given);
        KeyHolderPlugin holder;
        Status status;
        holder.keyCallback(status.get(), &callback);
        IKeyHolderPlugin *sources[] = {&holder};
        const std::string name = ArchiveKey::makeName(ArchiveKey::Salt{}, named);
        Status setStatus;
        plugin.setKey(setStatus.get(), 1, sources, name.c_str());
        return !setStatus.failed();
    }

    // The page's body as the plugin writes it to the file.
    std::vector<std::uint8_t> sealed(PageCipherPlugin &plugin, Page page)
    {
        std::vector<std::uint8_t> out(page.bodySize());
        Status status;
        plugin.encrypt(status.get(), page.bodySize(), page.body(), out.data());
        EXPECT_FALSE(status.failed());
        return out;
    }
};

} // namespace

// Equal bodies give other bytes at another page number and at another write
// generation of the same page, for every page size the engine uses (the largest
// too), and each comes back whole.
TEST_F(PageCipherPluginTest, PageNumberAndGenerationMakeEveryPageDiffer)
{
    PageCipherPlugin plugin;
    ASSERT_TRUE(setKey(plugin, keyOf(3), keyOf(3)));
    for (const unsigned size : {4096u, 8192u, 16384u, 32768u}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> first = sealed(plugin, Page(size, 7, 1, 0x20));
        const std::vector<std::uint8_t> otherPage = sealed(plugin, Page(size, 8, 1, 0x20));
        const std::vector<std::uint8_t> otherGeneration = sealed(plugin, Page(size, 7, 2, 0x20));
        const std::vector<std::uint8_t> farPage =
            sealed(plugin, Page(size, 7 + (1u << 20), 1, 0x20));
        EXPECT_NE(first, Page(size, 7, 1, 0x20).bodyBytes());
        EXPECT_NE(first, otherPage);
        EXPECT_NE(first, otherGeneration);
        EXPECT_NE(first, farPage);
        EXPECT_NE(otherPage, otherGeneration);

        // Read back under its own header, in place as the engine reads a page.
        Page back(size, 7, 2, 0);
        std::memcpy(back.body(), otherGeneration.data(), otherGeneration.size());
        Status status;
        plugin.decrypt(status.get(), back.bodySize(), back.body(), back.body());
        ASSERT_FALSE(status.failed());
        EXPECT_EQ(back.bodyBytes(), Page(size, 7, 2, 0x20).bodyBytes());
        // Under another generation's header it does not.
        Page wrong(size, 7, 1, 0);
        std::memcpy(wrong.body(), otherGeneration.data(), otherGeneration.size());
        plugin.decrypt(status.get(), wrong.bodySize(), wrong.body(), wrong.body());
        EXPECT_NE(wrong.bodyBytes(), Page(size, 7, 1, 0x20).bodyBytes());
    }
}

// A key holder that hands over a 64-byte key other than the one the archive's key
// name was made for gets it refused by the plugin itself, which then ciphers nothing.
TEST_F(PageCipherPluginTest, RefusesAKeyThatIsNotTheNamedOne)
{
    PageCipherPlugin plugin;
    EXPECT_FALSE(setKey(plugin, keyOf(4), keyOf(3)));
    Page page(8192, 7, 1, 0x20);
    std::vector<std::uint8_t> out(page.bodySize());
    Status status;
    plugin.encrypt(status.get(), page.bodySize(), page.body(), out.data());
    EXPECT_TRUE(status.failed());
    plugin.decrypt(status.get(), page.bodySize(), page.body(), out.data());
    EXPECT_TRUE(status.failed());

    // The right key, then a wrong one: the right one does not stay.
    ASSERT_TRUE(setKey(plugin, keyOf(3), keyOf(3)));
    EXPECT_FALSE(setKey(plugin, keyOf(4), keyOf(3)));
    Status after;
    plugin.encrypt(after.get(), page.bodySize(), page.body(), out.data());
    EXPECT_TRUE(after.failed());
}
