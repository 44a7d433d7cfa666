// Counts an XML property list the way libplist 2.2's XML reader reads it, so that no markup the counter
// skips can hide elements the reader builds. The reader knows few constructs and reads each its own way:
//   <?…?>           ends at the first "?>" outside double quotes;
//   <!--…-->        ends at the first "-->", quotes mean nothing;
//   <!DOCTYPE …>    ends at the first '>' outside double quotes, or, after a '[', at the first "]>" outside them;
//   <name …>        the name runs to white space, '<' or '>'; the tag to the first '>' outside double quotes;
//   element text    runs to its closing tag, with only comments and CDATA sections between.
// Single quotes are plain characters everywhere, and anything else the reader would not take is refused here.
// Besides nodes and copied text, two costs grow faster than the file: every entity reference makes the reader
// move the rest of its text part down, and every key put into a dictionary may be compared with each key
// before it (a linear search below 251 entries, then one hash chain that crafted keys fill alone).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "plist/plist_read.hpp"

namespace quorvel_mac_core::plist {
namespace {

constexpr auto npos = std::string_view::npos;
// What one comparison of two keys costs beyond their bytes, counted in bytes: the call, the length test and
// the walk to the next entry cost about as much as comparing this many bytes.
constexpr std::uint64_t kKeyCompareOverhead = 128;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The elements that make nodes with text inside; only strings and keys have their entities decoded.
bool is_text_element(std::string_view name) {
  return name == "string" || name == "key" || name == "integer" || name == "real" || name == "true" ||
         name == "false" || name == "data" || name == "date";
}

class Counter {
 public:
  Counter(std::string_view text, const Budget& budget) : text_(text), budget_(budget) {}

  std::optional<Expansion> run() {
    while (pos_ < text_.size()) {
      skip_space();
      if (pos_ >= text_.size()) break;
      if (text_[pos_] != '<' || ++pos_ >= text_.size()) return std::nullopt;
      bool stop = false;
      const bool ok = text_[pos_] == '?' ? instruction() : text_[pos_] == '!' ? declaration() : element(stop);
      if (!ok || !within()) return std::nullopt;
      if (stop) break;
    }
    while (!parents_.empty()) {
      if (!close_parent()) return std::nullopt;
    }
    return counted_;
  }

 private:
  struct Parent {
    bool dict = false;
    std::uint64_t keys = 0;
    std::uint64_t longest_key = 0;
  };

  bool within() const {
    return counted_.nodes <= budget_.nodes && counted_.string_bytes <= budget_.string_bytes &&
           counted_.entity_bytes <= budget_.entity_bytes && counted_.key_work <= budget_.key_work;
  }

  void skip_space() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  }

  bool at(std::size_t i, std::string_view s) const { return text_.substr(i).starts_with(s); }

  // The reader's search for `terminator` from `pos_`, stepping over double-quoted runs when `quotes`: true
  // with `pos_` on the terminator, false when it is not found.
  bool find_terminator(std::string_view terminator, bool quotes) {
    const std::size_t n = text_.size(), len = terminator.size();
    while (pos_ + len < n) {
      if (at(pos_, terminator)) return true;
      if (quotes && text_[pos_] == '"') {
        pos_ = text_.find('"', pos_ + 1);
        if (pos_ == npos) return false;
      }
      ++pos_;
    }
    return pos_ + len <= n && at(pos_, terminator);
  }

  // The reader's scan to the first of `stops` from `pos_`, stepping over double-quoted runs when `quotes`:
  // true with `pos_` on it, false at the end of the text.
  bool find_stop(std::string_view stops, bool quotes) {
    while (pos_ < text_.size()) {
      if (quotes && text_[pos_] == '"') {
        pos_ = text_.find('"', pos_ + 1);
        if (pos_ == npos) return false;
      }
      if (stops.find(text_[pos_]) != npos) return true;
      ++pos_;
    }
    return false;
  }

  // "<?" with `pos_` on the '?': the reader's search starts there, so "<?>" is complete.
  bool instruction() {
    if (!find_terminator("?>", true)) return false;
    pos_ += 2;
    return true;
  }

  // "<!" with `pos_` on the '!': a comment or a document type; nothing else is read.
  bool declaration() {
    const std::size_t left = text_.size() - pos_;
    if (left > 3 && at(pos_, "!--")) {
      pos_ += 3;
      if (!find_terminator("-->", false)) return false;
      pos_ += 3;
      return true;
    }
    if (left <= 8 || !at(pos_, "!DOCTYPE")) return false;
    pos_ += 8;
    while (pos_ < text_.size()) {
      if (!find_stop(" \t\r\n[>", true)) return false;
      if (text_[pos_] == '[') {
        if (!find_terminator("]>", true)) return false;
        pos_ += 2;
        return true;
      }
      if (text_[pos_] == '>') {
        ++pos_;
        return true;
      }
      skip_space();
    }
    return true;  // white space to the end: the reader stops there too
  }

  // A tag with `pos_` just past its '<'. `stop` is set where the reader stops reading: after a root that is not
  // a container, on the close of the root container, or at a second <plist> after the root.
  bool element(bool& stop) {
    const std::size_t name_at = pos_;
    if (!find_stop(" \r\n\t<>", false)) return false;
    std::string_view name = text_.substr(name_at, pos_ - name_at);
    if (text_[pos_] != '>' && !find_stop("<>", true)) return false;
    if (text_[pos_] != '>') return false;
    const bool empty = text_[pos_ - 1] == '/';
    if (empty && pos_ - name_at - 1 < name.size()) name = name.substr(0, pos_ - name_at - 1);
    ++pos_;

    if (name.starts_with('/')) return closing(name.substr(1), stop);
    if (name == "plist") {
      if (open_.empty() && root_seen_) {
        stop = true;
        return true;
      }
      ++counted_.nodes;
      return empty || open(Kind::plist);
    }
    const bool container = name == "dict" || name == "array";
    if (!container && !is_text_element(name)) return false;
    ++counted_.nodes;
    const bool first = !root_seen_;
    root_seen_ = true;
    if (container) {
      // The root container is the reader's parent from the start, even an empty one.
      if (first || !empty) parents_.push_back({name == "dict"});
      return empty || open(name == "dict" ? Kind::dict : Kind::array);
    }
    if (name == "key" && !parents_.empty() && parents_.back().dict) ++parents_.back().keys;
    if (!empty && !element_text(name, name == "string" || name == "key")) return false;
    stop = first;
    return true;
  }

  enum class Kind { plist, dict, array };

  bool open(Kind kind) {
    if (open_.size() >= budget_.depth) return false;
    open_.push_back(kind);
    return true;
  }

  bool closing(std::string_view name, bool& stop) {
    if (open_.empty()) return false;
    const Kind kind = open_.back();
    const bool matches = (kind == Kind::plist && name == "plist") || (kind == Kind::dict && name == "dict") ||
                         (kind == Kind::array && name == "array");
    if (!matches) return false;
    open_.pop_back();
    if (kind == Kind::plist) return true;
    if (!close_parent()) return false;
    stop = parents_.empty();
    return true;
  }

  // Charges the comparisons of the innermost container's keys: each key against every key before it.
  bool close_parent() {
    const Parent done = parents_.back();
    parents_.pop_back();
    if (done.keys < 2) return true;
    const std::uint64_t pairs = done.keys * (done.keys - 1) / 2;
    const std::uint64_t per_pair = kKeyCompareOverhead + done.longest_key;
    if (pairs > (budget_.key_work - counted_.key_work) / per_pair) return false;
    counted_.key_work += pairs * per_pair;
    return true;
  }

  // The text of a text element up to its closing tag, `pos_` just past the opening tag.
  bool element_text(std::string_view name, bool decodes_entities) {
    std::uint64_t bytes = 0;
    std::uint64_t parts = 0;
    const auto part = [&](std::size_t from, std::size_t to, bool cdata) {
      bytes += to - from;
      ++parts;
      if (cdata || !decodes_entities) return;
      // Each reference moves what follows it in its part.
      for (std::size_t amp = text_.find('&', from); amp != npos && amp < to; amp = text_.find('&', amp + 1)) {
        counted_.entity_bytes += to - amp;
      }
    };
    std::size_t from = pos_;
    while (true) {
      const std::size_t lt = text_.find('<', pos_);
      if (lt == npos || lt + 1 >= text_.size()) return false;
      pos_ = lt + 1;
      if (text_[pos_] == '/') break;
      if (text_[pos_] != '!' || ++pos_ + 1 >= text_.size()) return false;
      if (at(pos_, "--")) {
        part(from, lt, false);
        pos_ += 2;
        if (!find_terminator("-->", false)) return false;
        pos_ += 3;
      } else if (text_[pos_] == '[' && ++pos_ + 8 < text_.size() && at(pos_, "CDATA[")) {
        if (lt > from) part(from, lt, false);
        pos_ += 6;
        const std::size_t cdata = pos_;
        if (!find_terminator("]]>", false)) return false;
        part(cdata, pos_, true);
        pos_ += 3;
      } else {
        return false;
      }
      from = pos_;
    }
    const std::size_t closing_at = pos_ - 1;
    ++pos_;
    if (pos_ + name.size() >= text_.size() || !at(pos_, name)) return false;
    pos_ += name.size();
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '>') return false;
    ++pos_;
    if (closing_at > from) part(from, closing_at, false);
    if (name == "key" && !parents_.empty()) {
      parents_.back().longest_key = std::max<std::uint64_t>(parents_.back().longest_key, bytes);
    }
    counted_.string_bytes += bytes;
    // The reader allocates a record for every part past the first, which costs as much as a node.
    if (parts > 1) counted_.nodes += parts - 1;
    return true;
  }

  std::string_view text_;
  const Budget& budget_;
  std::size_t pos_ = 0;
  Expansion counted_;
  bool root_seen_ = false;
  std::vector<Kind> open_;       // <plist>, <dict> and <array> not yet closed
  std::vector<Parent> parents_;  // the containers the reader adds to, innermost last
};

}  // namespace

std::optional<Expansion> xml_shape_within(std::string_view text, const Budget& budget) {
  return Counter(text, budget).run();
}

}  // namespace quorvel_mac_core::plist
