#pragma once
// One row of the command manager's list, read from an element of the "commands.list" reply, and the sidebar's
// choice of which rows the list shows.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvel_app::manager {

struct ManagedCommand {
  std::int64_t id = 0;
  std::int64_t revision = 0;
  std::string alias;
  std::string title;
  std::string target;  // the script of a terminal command, the name of a shortcut, else the target
  std::string commandType;
  std::string category;
  bool enabled = true;

  // None when the element has no numeric "id" (such rows are left out of the list).
  static std::optional<ManagedCommand> fromRow(const nlohmann::json& row);
  friend bool operator==(const ManagedCommand&, const ManagedCommand&) = default;
};

// Some rows of a list the caller holds, in the order given: a window over the one copy of the library, so that a
// search or a sidebar choice costs an index per row instead of a copy of it. Valid while that list is unchanged.
class RowList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ManagedCommand;
    using difference_type = std::ptrdiff_t;
    using pointer = const ManagedCommand*;
    using reference = const ManagedCommand&;
    iterator(const RowList* list, std::size_t at) : list_(list), at_(at) {}
    reference operator*() const { return (*list_)[at_]; }
    pointer operator->() const { return &(*list_)[at_]; }
    iterator() = default;
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      auto before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const RowList* list_ = nullptr;
    std::size_t at_ = 0;
  };

  RowList() = default;
  RowList(const std::vector<ManagedCommand>* rows, std::vector<std::uint32_t> at) : rows_(rows), at_(std::move(at)) {}
  std::size_t size() const { return at_.size(); }
  bool empty() const { return at_.empty(); }
  const ManagedCommand& operator[](std::size_t i) const { return (*rows_)[at_[i]]; }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, at_.size()}; }
  // The positions in the held list, in order.
  const std::vector<std::uint32_t>& positions() const { return at_; }

 private:
  const std::vector<ManagedCommand>* rows_ = nullptr;
  std::vector<std::uint32_t> at_;
};

// The rows of the data of a "commands.list" reply; data that is no object with a list of commands gives no rows.
std::vector<ManagedCommand> rowsFromList(const nlohmann::json& data);

// The row a draft was stored as: the one with its id, or, for a command not saved before (id 0), the one with its
// alias (both trimmed of spaces). None when the rows hold neither.
const ManagedCommand* storedRowFor(const std::vector<ManagedCommand>& rows, std::int64_t draftId,
                                   const std::string& alias);
const ManagedCommand* storedRowFor(const RowList& rows, std::int64_t draftId, const std::string& alias);

struct ManagerNav {
  enum class Kind { all, disabled, category };
  Kind kind = Kind::all;
  std::string name;  // the category's name, compared exactly

  static ManagerNav all() { return {}; }
  static ManagerNav disabled() { return {Kind::disabled, {}}; }
  static ManagerNav category(std::string name) { return {Kind::category, std::move(name)}; }
  friend bool operator==(const ManagerNav&, const ManagerNav&) = default;
};

// The one-line account summary the sidebar shows.
struct AccountEntry {
  std::string text;
  std::string tone;  // "info", "success", "warning", "danger" or another tone
  std::string email;

  friend bool operator==(const AccountEntry&, const AccountEntry&) = default;
};

// The part of "account.state" the manager reads: its entry.
struct ManagerAccountState {
  AccountEntry entry;
  static ManagerAccountState fromJson(const nlohmann::json& value);
};

}  // namespace quorvel_app::manager
