/*
 * Mutes and unmutes the haptic provider around a series of calls and compares the effects the
 * platform recorded: a call made while muted is dropped, not saved for later.
 */
#include "sdk/providers/preset_haptic_provider.h"

#include <gtest/gtest.h>

using namespace tidewind;

TEST(PresetHapticProviderTest, MutedProviderPlaysNothing) {
    platform::Haptics::Reset();
    PresetHapticProvider provider;
    provider.Initialize();
    provider.PlaySelection();
    provider.SetMute(true);
    provider.PlayHeavy();
    provider.PlaySoft();
    provider.SetMute(false);
    provider.PlaySoft();
    provider.PlayWarning();
    EXPECT_TRUE(platform::Haptics::IsInitialized());
    EXPECT_EQ(platform::Haptics::Played(), (std::vector<std::string>{"Selection", "Constant", "Warning"}));
}
