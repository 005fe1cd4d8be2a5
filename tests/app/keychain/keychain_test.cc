/*
 * Checks BXKKeychain's saves, reads and quit handling on a memory store and on a real Secret
 * Service keyring, which must give the same answers. The fixture builds a keychain over the store
 * its parameter names. Tests that depend on timing slip a GatedStore in between, which holds each
 * call until the test opens its gate. MessageCapture gathers log lines, so that refused and
 * dropped saves can be counted. The last two tests do without the fixture: one has no keyring
 * running, the other a locked one.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "app/kit/BXKKeychain.h"
#include "app/kit/SecretServiceCredentialStore.h"
#include "support/test_environment.h"
#include "tests/app/support/app_test.h"
#include "tests/app/support/keyring_daemon.h"
#include "tests/app/support/memory_credential_store.h"
#include "tests/app/support/message_capture.h"

namespace brixo::test {
namespace {

// Files below the test's root (the program's data, config and cache folders
// and the keyring's home) that hold `secret` as it was typed.
QStringList filesHolding(const QString& secret) {
  // Returns the names rather than a yes or no, so that a failed comparison with an empty list
  // prints where the secret was found.
  QStringList holders;
  // Hidden is needed for names that begin with a dot, which the iterator otherwise leaves out.
  QDirIterator files(QString::fromStdString(TempRoot()), QDir::Files | QDir::Hidden,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    // The search is for the secret's UTF-8 bytes. A file that cannot be opened is passed over.
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8())) {
      holders.append(file.fileName());
    }
  }
  return holders;
}

// Keyrings keep times to the second.
void WaitForNextSecond() {
  // Waits for the clock to move on, not for a full second: called at 12.9 s it returns soon after
  // 13.0 s. Two saves with this call between them therefore get different whole-second times.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(WaitFor([now] { return QDateTime::currentSecsSinceEpoch() > now; }));
}

// Lets each call through to `inner` only once the test lets its key through:
// a save's key is its password, a read's "read". Any thread may call it.
class GatedStore : public CredentialStore {
 public:
  // The wrapped store is shared, so it lives as long as this wrapper does, whoever else lets go of
  // it.
  explicit GatedStore(std::shared_ptr<CredentialStore> inner) : inner_(std::move(inner)) {}

  std::optional<QString> save(const QString& service, const QString& account,
                              const QString& password) override {
    // pass() has released the mutex by the time the inner store is called, so a slow inner call
    // blocks neither let() nor held().
    pass(password);
    return inner_->save(service, account, password);
  }
  std::optional<QString> password(const QString& service, const QString& account) override {
    pass(kRead);
    return inner_->password(service, account);
  }
  std::vector<CredentialRecord> list(const QString& service) override {
    // Listing and reading a password share one key, so a single let(kRead) frees both kinds of
    // read.
    pass(kRead);
    return inner_->list(service);
  }

  // A gate stays open once opened, since keys are not taken out again: later calls with the same
  // key go straight through. Waiters may be waiting for different keys, so all are woken and each
  // checks for its own.
  void let(const QString& key) {
    const std::lock_guard lock(mutex_);
    open_.append(key);
    changed_.notify_all();
  }
  // The calls waiting at their gate now.
  int held() {
    // A call whose gate is already open is not seen here, because pass() counts it in and out
    // under one lock.
    const std::lock_guard lock(mutex_);
    return held_;
  }

  // A save whose password is "read" would share this key, so tests use other passwords behind a
  // gate.
  static inline const QString kRead = QStringLiteral("read");

 private:
  // Blocks the calling thread until its key is in open_. The wait gives up the mutex while it
  // sleeps, which is what lets let() and held() run meanwhile, and holds it again whenever the
  // condition is checked.
  void pass(const QString& key) {
    std::unique_lock lock(mutex_);
    ++held_;
    changed_.wait(lock, [&] { return open_.contains(key); });
    --held_;
  }

  const std::shared_ptr<CredentialStore> inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  QStringList open_;
  int held_ = 0;
};

// Chooses the store a KeychainTest runs on.
enum class Store { kMemory, kSecretService };

// GoogleTest finds this by argument-dependent lookup, so it has to be in the enum's own namespace.
// It makes test output show words for the parameter.
void PrintTo(Store store, std::ostream* out) {
  *out << (store == Store::kMemory ? "memory store" : "Secret Service");
}

// The same behaviour on the in-memory store and on a real keyring.
class KeychainTest : public testing::TestWithParam<Store> {
 protected:
  // Builds the keychain over the parameter's store. Where the keyring cannot run, the test is
  // skipped rather than failed. A skip or a failed ASSERT here keeps the test body from running,
  // so no body meets a null keychain_.
  void SetUp() override {
    // Long enough for any keyring here: a test that waits for the queue
    // finishes it.
    BXKKeychain::setQuitWait(kAppWait);
    if (GetParam() == Store::kMemory) {
      keychain_ = std::make_unique<BXKKeychain>(std::make_unique<MemoryCredentialStore>());
      return;
    }
    if (const QString missing = KeyringDaemon::missingReason(); !missing.isEmpty()) {
      GTEST_SKIP() << missing.toStdString();
    }
    // The keyring must be running before the keychain over it is used, so a failed start ends the
    // setup here.
    daemon_ = std::make_unique<KeyringDaemon>();
    ASSERT_TRUE(daemon_->start()) << daemon_->error().toStdString();
    keychain_ = std::make_unique<BXKKeychain>(std::make_unique<SecretServiceCredentialStore>());
  }

  // The quit wait is static, so without this a value set here or in a test body would carry over
  // into later tests.
  void TearDown() override { BXKKeychain::setQuitWait(BXKKeychain::kQuitWait); }

  BXKKeychain& keychain() { return *keychain_; }

  // The keychain's store behind a gate.
  std::shared_ptr<GatedStore> gateTheStore() {
    // Taking the store out leaves the keychain with none until the next line puts the gated one
    // in, so call this while no keychain call is under way. The gate is shared: the test keeps a
    // pointer to open it while the keychain calls through it.
    auto gated = std::make_shared<GatedStore>(keychain().replaceStore(nullptr));
    keychain().replaceStore(gated);
    return gated;
  }

  // Declared before keychain_ and so destroyed after it: the keyring is still there while the
  // keychain goes away. It stays null for the memory store.
  std::unique_ptr<KeyringDaemon> daemon_;
  std::unique_ptr<BXKKeychain> keychain_;
};

TEST_P(KeychainTest, SavingTheSameUserAgainKeepsOneItemWithTheNewPassword) {
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", "first secret");
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", "second secret");
  const auto accounts = keychain().fetchAllAccountsForSubdomain("acme");
  ASSERT_TRUE(accounts);
  // Fatal when it fails, because front() below needs an element.
  ASSERT_EQ(accounts->size(), 1);
  EXPECT_EQ(accounts->front().value(BXKKeychain::kAccountKey), QStringLiteral("u1"));
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u1"), QStringLiteral("second secret"));
  EXPECT_EQ(keychain().lastUsernameForSubdomain("acme"), QStringLiteral("u1"));
}

TEST_P(KeychainTest, LastUserNameIsTheOneSavedLast) {
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", "p1");
  // Without the wait both saves could carry the same second, and nothing in the times would tell
  // which came last.
  WaitForNextSecond();
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u2", "p2");
  EXPECT_EQ(keychain().lastUsernameForSubdomain("acme"), QStringLiteral("u2"));
  // Signing in again as the first user makes it the last, wherever the
  // store lists it.
  WaitForNextSecond();
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", "p1 again");
  EXPECT_EQ(keychain().lastUsernameForSubdomain("acme"), QStringLiteral("u1"));
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u2"), QStringLiteral("p2"));
  const auto accounts = keychain().fetchAllAccountsForSubdomain("acme");
  ASSERT_TRUE(accounts);
  // Still two after three saves: the second save for u1 renewed its item instead of adding one.
  EXPECT_EQ(accounts->size(), 2);
}

TEST_P(KeychainTest, ItemsBelongToTheTeamServiceNameExactlyAsGiven) {
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", "p1");
  // Near misses of "acme": another case, a leading space, and "acme.brixo", which is the start of
  // the full service name "acme.brixo.test". None may match, so names are neither trimmed,
  // case-folded nor compared by prefix.
  for (const char* other : {"other", "ACME", " acme", "acme.brixo"}) {
    EXPECT_EQ(keychain().lastUsernameForSubdomain(other), std::nullopt) << other;
    EXPECT_EQ(keychain().passwordForSubdomain(other, "u1"), std::nullopt) << other;
    EXPECT_EQ(keychain().fetchAllAccountsForSubdomain(other), std::nullopt) << other;
  }
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u2"), std::nullopt);
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "U1"), std::nullopt);

  // The item sits under the team's service name.
  std::shared_ptr<CredentialStore> store = keychain().replaceStore(nullptr);
  const std::vector<CredentialRecord> items = store->list("acme.brixo.test");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.front().account, QStringLiteral("u1"));
  EXPECT_EQ(store->password("acme.brixo.test", "u1"), QStringLiteral("p1"));

  // An empty password is no password.
  EXPECT_EQ(store->save("acme.brixo.test", "u3", ""), std::nullopt);
  keychain().replaceStore(std::move(store));
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u3"), std::nullopt);
}

TEST_P(KeychainTest, PasswordsReachNoFileOrLogInTheClear) {
  const QString password = QStringLiteral("keychain-probe-7f3a91");
  // Set up before the save, so that lines logged by the save are captured as well as those from
  // the reads.
  MessageCapture log;
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", password);
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u1"), password);
  EXPECT_EQ(keychain().lastUsernameForSubdomain("acme"), QStringLiteral("u1"));
  EXPECT_EQ(filesHolding(password), QStringList());
  EXPECT_TRUE(log.messages().filter(password).isEmpty());
  // Shows that the capture works, without which finding no password in it would mean little.
  // contains() compares whole lines, whereas filter() above looks for a part of one.
  EXPECT_TRUE(log.messages().contains(QStringLiteral("Accounts are (u1)")))
      << log.messages().join('\n').toStdString();
}

TEST_P(KeychainTest, AMissingUserNameOrPasswordIsNotSaved) {
  MessageCapture log;
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "", "p1");
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", "");
  EXPECT_EQ(keychain().fetchAllAccountsForSubdomain("acme"), std::nullopt);
  // One line for the empty user name and one for the empty password.
  EXPECT_EQ(log.messages().filter(QStringLiteral("Save login info failed with error")).size(), 2);
}

// A keyring that asks its user a question holds the first store; the user
// signs in again meanwhile. Whatever order the keyring answers in, the
// password kept is the one given last.
TEST_P(KeychainTest, StoresHeldAndAnsweredInReverseOrderKeepTheLaterPassword) {
  const std::shared_ptr<GatedStore> gate = gateTheStore();
  keychain().saveLoginInfoInBackground("acme", "u1", "first");
  keychain().saveLoginInfoInBackground("acme", "u1", "second");
  // At least one, because the second save need not have reached the gate: it may still be queued
  // behind the first.
  ASSERT_TRUE(WaitFor([&] { return gate->held() >= 1; }));
  gate->let("second");
  // A quit now finds both waiting: the later one waits its turn.
  BXKKeychain::setQuitWait(std::chrono::milliseconds(100));
  MessageCapture log;
  // The gate for "second" is open, yet both saves count as dropped after 100 ms. Had the second
  // overtaken the first, it would have been done and the count would be 1.
  keychain().finishBeforeQuit();
  EXPECT_EQ(log.messages().filter(QStringLiteral("waiting at quit were dropped: 2")).size(), 1)
      << log.messages().join('\n').toStdString();
  // The saves reported as dropped still run once let through. The read gate is opened too, or the
  // password check at the end would be held there.
  gate->let("first");
  gate->let(GatedStore::kRead);
  BXKKeychain::setQuitWait(kAppWait);
  // With the long wait back in place, this returns after the two saves are done, so the read that
  // follows sees the final password.
  keychain().finishBeforeQuit();
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u1"), QStringLiteral("second"));
}

TEST_P(KeychainTest, AReadWhoseReceiverIsGoneCallsNothing) {
  // Saved before the gate goes in, so this call needs no key.
  keychain().saveLoginInfoToCacheWithSubdomain("acme", "u1", "p1");
  const std::shared_ptr<GatedStore> gate = gateTheStore();
  auto receiver = std::make_unique<QObject>();
  auto kept = std::make_unique<QObject>();
  int gone = 0;
  QStringList filled;
  keychain().fetchLastLoginInBackground("acme", receiver.get(),
                                        [&gone](const auto&, const auto&) { ++gone; });
  keychain().fetchLastLoginInBackground(
      "acme", kept.get(), [&filled](const std::optional<QString>& username, const auto&) {
        filled.append(username.value_or(QString()));
      });
  // One read is at the gate and the other is queued behind it. Neither has an answer yet, so the
  // receiver is certain to be gone before its result arrives.
  ASSERT_TRUE(WaitFor([&] { return gate->held() == 1; }));
  receiver.reset();
  // Opens the gate for both reads.
  gate->let(GatedStore::kRead);
  ASSERT_TRUE(WaitFor([&] { return !filled.isEmpty(); }));
  // Delivers what is still posted, so that a late call to the dead receiver's callback would be
  // counted before the check.
  DrainEvents();
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(filled, QStringList{QStringLiteral("u1")}) << "a receiver still there is called";
}

// A store the keyring answers in time is made before the program ends; one
// it still holds is given the quit wait, then dropped with a developer line.
TEST_P(KeychainTest, AStoreStillWaitingAtQuitGetsABoundedWait) {
  const std::shared_ptr<GatedStore> gate = gateTheStore();
  // Both gates are opened ahead of the save, so the first finishBeforeQuit can complete it within
  // the long wait.
  gate->let(GatedStore::kRead);
  gate->let("answered");
  MessageCapture log;
  keychain().saveLoginInfoInBackground("acme", "u1", "answered");
  keychain().finishBeforeQuit();
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u1"), QStringLiteral("answered"));

  BXKKeychain::setQuitWait(std::chrono::milliseconds(50));
  keychain().saveLoginInfoInBackground("acme", "u2", "held");
  // Makes sure the save is really at its gate before the 50 ms of quit wait begin.
  ASSERT_TRUE(WaitFor([&] { return gate->held() == 1; }));
  keychain().finishBeforeQuit();
  EXPECT_EQ(log.messages().filter(QStringLiteral("waiting at quit were dropped: 1")).size(), 1)
      << log.messages().join('\n').toStdString();
  // This read returns while the save for u2 is still at its gate, so reading does not wait for
  // that save.
  EXPECT_EQ(keychain().passwordForSubdomain("acme", "u2"), std::nullopt);
  // Lets the held save go and waits for it, so that no call is left at the gate when the fixture
  // is destroyed.
  gate->let("held");
  BXKKeychain::setQuitWait(kAppWait);
  keychain().finishBeforeQuit();
}

INSTANTIATE_TEST_SUITE_P(Stores, KeychainTest,
                         testing::Values(Store::kMemory, Store::kSecretService),
                         [](const testing::TestParamInfo<Store>& info) {
                           // These become part of the test names, as in
                           // Stores/KeychainTest.LastUserNameIsTheOneSavedLast/Memory. GoogleTest
                           // allows no spaces there, hence not the words PrintTo uses.
                           return std::string(info.param == Store::kMemory ? "Memory"
                                                                           : "SecretService");
                         });

TEST(SecretServiceKeychainTest, WithoutASecretServiceNothingIsKeptAndTheLoginGoesOn) {
  if (const QString missing = KeyringDaemon::missingReason(); !missing.isEmpty()) {
    GTEST_SKIP() << missing.toStdString();
  }
  // Nothing serves the Secret Service on the private bus until a test starts it.
  const QString password = QStringLiteral("unkept-probe-51c2");
  MessageCapture log;
  BXKKeychain keychain(std::make_unique<SecretServiceCredentialStore>());
  keychain.saveLoginInfoToCacheWithSubdomain("acme", "u1", password);
  // A second save shows how often each line is logged: the failure twice, once per save, but the
  // notice that credentials are not saved just once.
  keychain.saveLoginInfoToCacheWithSubdomain("acme", "u2", password);
  EXPECT_EQ(keychain.lastUsernameForSubdomain("acme"), std::nullopt);
  EXPECT_EQ(keychain.passwordForSubdomain("acme", "u1"), std::nullopt);
  EXPECT_EQ(log.messages().filter(QStringLiteral("Save login info failed with error")).size(), 2);
  EXPECT_EQ(log.messages().filter(QStringLiteral("login credentials are not saved")).size(), 1)
      << log.messages().join('\n').toStdString();
  EXPECT_TRUE(log.messages().filter(password).isEmpty());
  EXPECT_EQ(filesHolding(password), QStringList());
}

TEST(SecretServiceKeychainTest, ALockedKeyringRefusesTheSaveWhichIsOnlyLogged) {
  if (const QString missing = KeyringDaemon::missingReason(); !missing.isEmpty()) {
    GTEST_SKIP() << missing.toStdString();
  }
  // Declared before the keychain, so that it outlives it.
  KeyringDaemon daemon;
  ASSERT_TRUE(daemon.start()) << daemon.error().toStdString();
  // The keyring has to be running to be locked, and locked before the save, which would otherwise
  // succeed.
  ASSERT_TRUE(daemon.lockDefaultCollection());
  const QString password = QStringLiteral("locked-probe-93d0");
  MessageCapture log;
  BXKKeychain keychain(std::make_unique<SecretServiceCredentialStore>());
  keychain.saveLoginInfoToCacheWithSubdomain("acme", "u1", password);
  EXPECT_EQ(log.messages().filter(QStringLiteral("Save login info failed with error")).size(), 1)
      << log.messages().join('\n').toStdString();
  // The service is there and merely refuses, so the notice logged when there is no service must
  // not appear.
  EXPECT_TRUE(log.messages().filter(QStringLiteral("login credentials are not saved")).isEmpty());
  EXPECT_TRUE(log.messages().filter(password).isEmpty());
  EXPECT_EQ(filesHolding(password), QStringList());
}

}  // namespace
}  // namespace brixo::test
