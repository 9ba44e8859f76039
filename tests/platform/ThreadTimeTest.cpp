/*
 * Checks thread names, the clock and the system's version text against the real machine, so the
 * time checks use bounds and not exact values. The name test runs a second thread to show that
 * names are kept per thread.
 */
#include <pthread.h>

#include <string>
#include <thread>

#include "platform/system/System.h"
#include "platform/thread/Thread.h"
#include "platform/time/Time.h"
#include "support/TestSupport.h"

TEST(ThreadNameTest, EachThreadKeepsItsOwnNameCutTo254Bytes) {
  std::string longName(400, 'n');
  plat::thread::SetName(longName.c_str());
  EXPECT_EQ(std::string(plat::thread::Name()), std::string(254, 'n'));

  std::string seenInOther;
  char systemName[32] = {};
  std::thread other([&] {
    // Read before this thread sets a name: a new thread starts with an empty one and does not
    // inherit its creator's.
    seenInOther = plat::thread::Name();
    plat::thread::SetName("Network handler thread");
    pthread_getname_np(pthread_self(), systemName, sizeof systemName);
  });
  // Both results are written by the other thread, so they may be read only after the join.
  other.join();
  EXPECT_EQ(seenInOther, "");
  EXPECT_STREQ(systemName, "Network handler");  // the kernel keeps 15 bytes
  EXPECT_EQ(std::string(plat::thread::Name()), std::string(254, 'n'));

  // Null clears the name, and Name() then returns an empty string, not null.
  plat::thread::SetName(nullptr);
  EXPECT_STREQ(plat::thread::Name(), "");
}

TEST(TimeTest, CounterRisesAndLocalTimeIsSane) {
  std::int64_t a = plat::time::Counter();
  plat::time::SleepMilliseconds(2);
  std::int64_t b = plat::time::Counter();
  // Frequency / 1000 is one millisecond in ticks, half of the sleep asked for.
  EXPECT_GE(b - a, plat::time::CounterFrequency() / 1000);
  plat::time::LocalTime t = plat::time::Now();
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
  EXPECT_TRUE(t.milliseconds >= 0 && t.milliseconds <= 999);
}

TEST(SystemTest, VersionTextNamesTheSystem) {
  std::string v = plat::system::VersionText();
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(v.rfind("Linux ", 0), 0u) << v;
}
