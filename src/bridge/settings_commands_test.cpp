/*
 * Checks that the warning is given once and then null, with both calls made on one table because
 * the note lives in its handler.
 */
#include "bridge/settings_commands.h"

#include <gtest/gtest.h>

namespace stickwise {
namespace {

TEST(SettingsCommandsTest, WarningIsAnsweredOnce) {
  CommandTable table;
  RegisterSettingsCommands(table, "the old file was moved");
  EXPECT_EQ(*table.Invoke("settings.take_warning", Json::object()),
            "the old file was moved");
  EXPECT_TRUE(table.Invoke("settings.take_warning", Json::object())->is_null());
}

}  // namespace
}  // namespace stickwise
