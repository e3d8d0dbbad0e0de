// The queries docs/RECORDING.md shows a quant, read out of the document and run as written against
// a small recording the recorder's store wrote: minute bars, VWAP, the book at a moment and the
// day's big trades.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "record/book_text.h"
#include "record/record_store.h"

namespace tenlevel::record {
namespace {

constexpr const char* kQueryCode = "600123";
constexpr const char* kQueryDay = "2026-01-05";
// Newest first, as the service sends them: two trades share 09:30:01.000 (trade 1 is the earlier).
constexpr const char* kQueryTicks =
    "5|09:31:05.000|10.10|3000|30300|105|205|2,"
    "4|09:30:59.000|9.90|100|990|104|204|1,"
    "3|09:30:30.000|10.20|200|2040|103|203|2,"
    "2|09:30:01.000|10.00|100|1000|102|202|1,"
    "1|09:30:01.000|10.05|100|1005|101|201|2";

// The ```sql block after "<!-- query: NAME -->" in the document.
std::map<std::string, std::string> DocumentQueries() {
  std::ifstream in(std::string(TENLEVEL_SOURCE_DIR) + "/docs/RECORDING.md");
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::map<std::string, std::string> queries;
  const std::string marker = "<!-- query: ";
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    const size_t nameEnd = text.find(" -->", at);
    const size_t start = text.find("```sql\n", nameEnd);
    const size_t end = text.find("\n```", start);
    if (nameEnd == std::string::npos || start == std::string::npos || end == std::string::npos) {
      break;
    }
    queries[text.substr(at + marker.size(), nameEnd - at - marker.size())] =
        text.substr(start + 7, end - start - 7);
  }
  return queries;
}

class RecordingQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() /
             ("recording_queries_" + std::to_string(getpid()) + ".sqlite"))
                .string();
    Remove();
    std::string error;
    std::unique_ptr<RecordStore> store = RecordStore::Open(path_, {}, error);
    ASSERT_TRUE(store) << error;
    // Two rounds: the trades once, and a book whose best bid changed in between.
    std::string secondBook = BookText(kQueryCode);
    secondBook.replace(secondBook.find("10.49/1,"), 8, "10.49/7,");
    for (const auto& [receivedAt, book] :
         {std::pair{"2026-01-05 09:31:10.000", BookText(kQueryCode)},
          std::pair{"2026-01-05 09:32:00.000", secondBook}}) {
      ASSERT_TRUE(store->BeginRound());
      CodePoll poll{kQueryCode, kQueryDay};
      PolledReply ticks{"ticks", 0, receivedAt, kQueryTicks, ReadTicksReply(kQueryTicks).trades,
                        false};
      poll.replies.push_back(std::move(ticks));
      poll.books.push_back({receivedAt, book, "09:31:00"});
      ASSERT_GE(store->Store(poll), 0) << store->Error().value_or("");
      ASSERT_TRUE(store->CommitRound({receivedAt, receivedAt, 1, 5, 0}));
    }
  }
  void TearDown() override { Remove(); }
  void Remove() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
  }

  // The rows of the document's query `name`, each its columns joined by "|", with the parameters
  // the query names bound from `values`.
  std::vector<std::string> Run(const std::string& name,
                               const std::map<std::string, std::string>& values) {
    const std::map<std::string, std::string> queries = DocumentQueries();
    const auto query = queries.find(name);
    EXPECT_NE(query, queries.end()) << name;
    if (query == queries.end()) return {};
    sqlite3* db = nullptr;
    sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query->second.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << "\n"
        << query->second;
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i) {
      const auto value = values.find(sqlite3_bind_parameter_name(statement, i));
      EXPECT_NE(value, values.end()) << sqlite3_bind_parameter_name(statement, i);
      if (value != values.end()) {
        sqlite3_bind_text(statement, i, value->second.c_str(), -1, SQLITE_TRANSIENT);
      }
    }
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) row += "|";
        const unsigned char* text = sqlite3_column_text(statement, i);
        row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }

  std::string path_;
};

TEST_F(RecordingQueries, TheDocumentsQueriesAnswerFromTheRecording) {
  const std::map<std::string, std::string> day = {{":code", kQueryCode}, {":day", "20260105"}};
  // Open and close by time, then by trade number: trade 1 opens the first minute.
  EXPECT_EQ(Run("minute-bars", day),
            (std::vector<std::string>{"09:30|10.05|10.2|9.9|9.9|500|5035",
                                      "09:31|10.1|10.1|10.1|10.1|3000|30300"}));
  // (10.05 x 100 + 10 x 100 + 10.2 x 200 + 9.9 x 100 + 10.1 x 3000) / 3500
  EXPECT_EQ(Run("vwap", day), std::vector<std::string>{"10.0957|3500"});
  // The book stored at 09:31:10 is in force until the changed one of 09:32:00.
  std::map<std::string, std::string> at = day;
  for (const auto& [moment, book] : {
           std::pair{"09:31:30.000", "09:31:10.000|N|10.5|10.49|1|10.5|2|10.45"},
           std::pair{"09:32:00.000", "09:32:00.000|N|10.5|10.49|7|10.5|2|10.45"},
       }) {
    at[":time"] = moment;
    EXPECT_EQ(Run("book-at", at), std::vector<std::string>{book}) << moment;
  }
  at[":time"] = "09:31:00.000";
  EXPECT_TRUE(Run("book-at", at).empty());
  std::map<std::string, std::string> big = day;
  big[":min_yuan"] = "2000";
  EXPECT_EQ(Run("big-trades", big), (std::vector<std::string>{"09:31:05.000|10.1|3000|30300|buy",
                                                              "09:30:30.000|10.2|200|2040|buy"}));
}

}  // namespace
}  // namespace tenlevel::record
