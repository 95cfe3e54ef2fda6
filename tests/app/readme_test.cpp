// The README teaches a newcomer the keys and the options: its tables must
// say what the game does, so they are read here and held against the game.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "app/command_line.h"
#include "app/config_file.h"
#include "app/settings.h"
#include "tests/common/temp_home.h"

namespace {

std::string trimmed(const std::string &text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text between the first pair of backticks, or "" when there is none.
std::string code_span(const std::string &text) {
  size_t open = text.find('`');
  size_t close = open == std::string::npos ? open : text.find('`', open + 1);
  return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

std::vector<std::string> readme_lines() {
  std::istringstream in(read_file(std::string(DV_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The rows of the first table after the line holding the marker, each cut
// into its cells (the header and its rule left out).
std::vector<std::vector<std::string>> table_after(const std::string &marker) {
  std::vector<std::string> lines = readme_lines();
  size_t at = 0;
  while (at < lines.size() && lines[at].find(marker) == std::string::npos) at++;
  while (at < lines.size() && lines[at].rfind("|", 0) != 0) at++;
  std::vector<std::vector<std::string>> rows;
  for (at += 2; at < lines.size() && lines[at].rfind("|", 0) == 0; at++) {
    std::vector<std::string> cells;
    std::istringstream row(lines[at].substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    rows.push_back(cells);
  }
  return rows;
}

class Readme : public TempHome {};

}  // namespace

TEST_F(Readme, ControlsTableGivesTheKeysTheGameBindsByDefault) {
  // The keys as the game writes them when nothing changed them.
  ASSERT_EQ(config_write(), 1);
  std::map<std::string, std::string> written;
  std::istringstream config(read_file(home_dir() + "config"));
  for (std::string line; std::getline(config, line);) {
    size_t equals = line.find("=(k)");
    if (equals != std::string::npos) written[line.substr(0, equals)] = line.substr(equals + 4);
  }
  std::map<std::string, std::string> key_of_label;
  for (const BindingKey &b : binding_keys) key_of_label[b.binding->label] = b.key;

  auto rows = table_after("<!-- default bindings");
  ASSERT_FALSE(rows.empty()) << "no controls table in the README";
  std::set<std::string> shown;
  for (const auto &cells : rows) {
    ASSERT_GE(cells.size(), 2u);
    const std::string &label = cells[0];
    auto key = key_of_label.find(label);
    ASSERT_NE(key, key_of_label.end()) << "\"" << label << "\" is no control of Customize Controls";
    EXPECT_EQ(code_span(cells[1]), written[key->second]) << label;
    EXPECT_TRUE(shown.insert(label).second) << label << " is shown twice";
  }
  for (const BindingKey &b : binding_keys)
    EXPECT_TRUE(shown.count(b.binding->label)) << b.binding->label << " is missing";
}

TEST_F(Readme, OptionListNamesEveryOptionOfTheGame) {
  std::set<std::string> listed;
  for (const std::string &line : readme_lines()) {
    if (line.rfind("- `--", 0) != 0) continue;
    std::string option = code_span(line);
    option = option.substr(0, option.find(' '));
    EXPECT_TRUE(listed.insert(option).second) << option << " is listed twice";
  }
  std::set<std::string> options;
  for (int i = 0; const char *name = command_line_option_name(i); i++) options.insert(name);
  EXPECT_EQ(listed, options);
}
