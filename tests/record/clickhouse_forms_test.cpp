// The forms the ClickHouse store speaks in, without a server: TabSeparated fields (any bytes go
// through; a broken row is refused, never half read), the store URL (credentials never in it,
// the database a plain name), the parts --shard splits codes into, and a store that cannot be
// reached at the start, which is an error and never a recording.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "record/clickhouse_client.h"
#include "record/recorder.h"
#include "record/store_places.h"
#include "record/tab_separated.h"

namespace tenlevel::record {
namespace {

TEST(TabSeparated, EveryByteComesBackAsItWasSent) {
  const std::vector<std::string> values = {
      "",
      "plain",
      "tab\there",
      "line\nbreak",
      "back\\slash",
      "\\N",
      "cr\rlf\n",
      std::string("nul\0byte", 8),
      "\xD6\xD0\xB9\xFA",
      "\\t\\n",
      "\b\f",
      "end\\",
  };
  std::string row;
  for (const std::string& value : values) {
    AppendTsvField(row, value);
    row += '\t';
  }
  row += "\\N";
  ASSERT_EQ(row.find('\n'), std::string::npos);
  const std::optional<std::vector<TsvField>> fields = ReadTsvRow(row);
  ASSERT_TRUE(fields);
  ASSERT_EQ(fields->size(), values.size() + 1);
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ((*fields)[i], values[i]) << i;
  EXPECT_FALSE(fields->back());  // NULL, not the text "\N"
}

TEST(TabSeparated, ABrokenRowIsRefused) {
  for (const std::string row : {"ends\\", "\\q", "a\\Nb", "\\Nx\tb"}) {
    EXPECT_FALSE(ReadTsvRow(row)) << row;
  }
}

TEST(ClickHouseUrl, TheStoreUrlNamesAServerAndADatabaseAndNoCredentials) {
  struct Case {
    std::string text;
    std::string baseUrl;  // "" when refused
    std::string database;
    std::string error{};
  };
  const Case cases[] = {
      {"clickhouse://db.example/market", "http://db.example:8123/", "market"},
      {"clickhouse://127.0.0.1:9123/m_2", "http://127.0.0.1:9123/", "m_2"},
      {"clickhouses://db.example/market", "https://db.example:8443/", "market"},
      {"clickhouses://[::1]:9443/market", "https://[::1]:9443/", "market"},
      {"clickhouses://[::1]/market", "https://[::1]:8443/", "market"},
      {"clickhouse://user:secret@db.example/market", "", "", "record_password"},
      {"clickhouse://db.example/", "", "", "database name"},
      {"clickhouse://db.example/market;DROP", "", "", "database name"},
      {"clickhouse://db.example/1market", "", "", "database name"},
      {"clickhouse://db.example/market?x=1", "", "", "database name"},
      {"clickhouse://db example/market", "", "", "host"},
      {"http://db.example/market", "", "", "not a clickhouse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<ClickHouseTarget> target = ParseClickHouseUrl(c.text, error);
    EXPECT_EQ(target.has_value(), !c.baseUrl.empty());
    if (target) {
      EXPECT_EQ(target->baseUrl, c.baseUrl);
      EXPECT_EQ(target->database, c.database);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
  }
}

TEST(Shards, ACodeAlwaysFallsInThePartOfItsHash) {
  // 32-bit FNV-1a of the six digits.
  EXPECT_EQ(ShardOf("600000", 1), 0u);
  EXPECT_EQ(ShardOf("600000", 2), 2884611371u % 2);
  EXPECT_EQ(ShardOf("600000", 3), 2884611371u % 3);
  EXPECT_EQ(ShardOf("000001", 3), 1742099658u % 3);
  EXPECT_EQ(ShardOf("300750", 2), 2794157866u % 2);
}

TEST(ClickHouseStart, AStoreThatCannotBeReachedIsAnErrorAndLeavesNoQueue) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("clickhouse_start_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  RecorderOptions options;
  options.codes = {"600000"};
  options.dbPath = "clickhouse://127.0.0.1:9/market";  // refuses every connection
  options.settings.serviceUrl = "http://127.0.0.1:9/";
  options.settings.recordUser = "user";
  options.settings.recordPassword = "not-to-be-shown";
  Recorder recorder(options);
  std::string error;
  EXPECT_FALSE(recorder.Start(error));
  EXPECT_EQ(error.rfind("clickhouse://127.0.0.1:9/market: ", 0), 0u) << error;
  EXPECT_EQ(error.find("not-to-be-shown"), std::string::npos) << error;
  EXPECT_TRUE(!std::filesystem::exists(dir / "tenlevel") ||
              std::filesystem::is_empty(dir / "tenlevel"));
  std::filesystem::remove_all(dir);
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace tenlevel::record
