// The count before libplist parses XML reads markup exactly as libplist's reader does, so nothing it skips
// can hide what libplist builds; and it bounds the work that grows faster than a file: decoding entity
// references and filling dictionaries.

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "hostile_plists.hpp"
#include "plist/plist_read.hpp"
#include "plist_tree_nodes.hpp"

namespace quorvel_mac_core::plist {
namespace {

using testing::colliding_keys_xml;
using testing::entity_string_xml;
using testing::nodes_of;
using testing::quote_hidden_xml;
using testing::repeated_key_xml;
using testing::xml_head;

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Runs `work` on a thread with a stack of `bytes`, as small as some threads of the engine's host may have.
void on_small_stack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto* job = new std::function<void()>(work);
  const auto start = [](void* arg) -> void* {
    auto* f = static_cast<std::function<void()>*>(arg);
    (*f)();
    delete f;
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, start, job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Markup that a reader taking ' for a quote sees as one piece, in front of a dictionary's "Deep" value; the
// closer stands after the root, where libplist never reads.
const struct QuoteShape {
  const char* label;
  std::string opener;
} kQuoteShapes[] = {
    {"doctype", "<!DOCTYPE plist '><plist version=\"1.0\"><dict>"},
    {"doctype with an internal subset", "<!DOCTYPE plist [ <!ENTITY x '> ]><plist version=\"1.0\"><dict>"},
    {"attribute of <plist>", "<plist version='><dict>"},
    {"attribute of <dict>", "<plist version=\"1.0\"><dict a='>"},
    {"processing instruction", "<?quorvel '?><plist version=\"1.0\"><dict>"},
    {"comment", "<!-- ' --><plist version=\"1.0\"><dict>"},
};
const std::string kCloser = "<!--'>-->";

std::string hidden(const QuoteShape& shape, const std::string& deep) {
  return quote_hidden_xml(shape.opener, "<key>Deep</key>" + deep + "</dict></plist>", kCloser);
}

// 145,000 nodes or 65,000 levels behind each quote shape are refused, and nothing crashes on a 512 KiB stack
// (libplist frees a tree recursively, one frame per level).
TEST(PlistXmlMarkup, QuotesHideNothingFromTheCount) {
  const std::string flat = "<array>" + repeat("<true/>", 145'000) + "</array>";
  const std::string deep = repeat("<array>", 65'000) + repeat("</array>", 65'000);
  for (const auto& shape : kQuoteShapes) {
    for (const auto* payload : {&flat, &deep}) {
      const std::string text = hidden(shape, *payload);
      ASSERT_LE(text.size(), max_bytes) << shape.label;
      bool parsed = true;
      on_small_stack(512 << 10, [&] { parsed = parse(text) != nullptr; });
      EXPECT_FALSE(parsed) << shape.label << (payload == &flat ? ", 145,000 nodes" : ", 65,000 levels");
    }
  }
}

// With a small payload every shape is read, and the count covers every node libplist builds.
TEST(PlistXmlMarkup, QuoteShapesAreCountedAsLibplistReadsThem) {
  for (const auto& shape : kQuoteShapes) {
    const std::string text = hidden(shape, "<array><true/><true/><true/></array>");
    const auto counted = xml_shape_within(text, {});
    const Plist root = parse(text);
    ASSERT_TRUE(counted.has_value()) << shape.label;
    ASSERT_NE(root, nullptr) << shape.label;
    EXPECT_EQ(nodes_of(root.get()), 6u) << shape.label;
    EXPECT_EQ(counted->nodes, 7u) << shape.label;  // and <plist>
  }
}

TEST(PlistXmlMarkup, MarkupLibplistWouldNotReadIsRefused) {
  const struct {
    const char* text;
    bool within;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n"
       "\t<string>it's</string>\n</dict>\n</plist>\n",
       true},
      {"<plist version=\"1'>\"><true/></plist>", true},  // ' and > inside double quotes
      {"<!DOCTYPE plist \"a>b\"><plist><true/></plist>", true},
      {"<?pi \"?>\"?><plist><true/></plist>", true},
      {"<plist><string>a<!-- <b> -->c<![CDATA[<d>]]></string></plist>", true},
      {"<plist><dict></dict></plist> trailing text the reader never reaches", true},
      {"<plist><array>x</array></plist>", false},  // text outside an element
      {"<!ELEMENT plist ANY><plist><true/></plist>", false},
      {"<![CDATA[x]]><plist><true/></plist>", false},
      {"<plist><unknown/></plist>", false},
      {"<plist><dict></array></plist>", false},
      {"<plist><string>a<b/></string></plist>", false},
      {"<plist><string>a</stringx></plist>", false},
      {"<plist><string>a", false},
      {"<plist><array><!-- a -- ></array></plist>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(xml_shape_within(c.text, {}).has_value(), c.within) << c.text;
}

// Each entity reference costs the bytes after it in its text part; CDATA and numbers decode nothing.
TEST(PlistXmlMarkup, EntityWorkIsTheTextMovedBehindEachReference) {
  const struct {
    const char* text;
    std::uint64_t entity_bytes;
  } cases[] = {
      {"<plist><string>a&lt;b&amp;c</string></plist>", 17},
      {"<plist><dict><key>&quot;x</key><true/></dict></plist>", 7},
      {"<plist><string>&#x4E2D;<!-- -->&#20013;</string></plist>", 16},
      {"<plist><string><![CDATA[&lt;]]></string></plist>", 0},
      {"<plist><integer>1&amp;</integer></plist>", 0},
  };
  for (const auto& c : cases) {
    const auto counted = xml_shape_within(c.text, {});
    ASSERT_TRUE(counted.has_value()) << c.text;
    EXPECT_EQ(counted->entity_bytes, c.entity_bytes) << c.text;
  }
}

// Strings made of entity references cost libplist time quadratic in their length; they are refused at any
// size that costs more than a few milliseconds, while ordinary uses of entities are read and decoded.
TEST(PlistXmlMarkup, EntityHeavyStringsAreRefused) {
  const struct {
    const char* label;
    std::string text;
    bool parsed;
  } cases[] = {
      {"1 MiB of &lt;", entity_string_xml("CFBundleName", "&lt;", 1'000'000), false},
      {"1 MiB of &amp;", entity_string_xml("CFBundleName", "&amp;", 1'000'000), false},
      {"1 MiB of &#x4E2D;", entity_string_xml("CFBundleName", "&#x4E2D;", 1'000'000), false},
      {"1 MiB of &#20013;", entity_string_xml("CFBundleName", "&#20013;", 1'000'000), false},
      {"256 KiB of &quot;", entity_string_xml("CFBundleName", "&quot;", 256 << 10), false},
      {"a key of 512 KiB of &apos;",
       xml_head + "<plist><dict><key>" + repeat("&apos;", 87'000) + "</key><true/></dict></plist>", false},
      {"1 MiB of x, 40 &lt; first",
       entity_string_xml("CFBundleName", repeat("&lt;", 40) + std::string(1'000'000, 'x'), 1'000'200), true},
      {"1 MiB of x, 2,000 &lt; last",
       entity_string_xml("CFBundleName", std::string(1'000'000, 'x') + repeat("&lt;", 2'000), 1'008'000), true},
      {"20,000 strings with an &amp; each",
       xml_head + "<plist><array>" + repeat("<string>a &amp; b</string>", 20'000) + "</array></plist>", true},
  };
  for (const auto& c : cases) {
    ASSERT_LE(c.text.size(), max_bytes) << c.label;
    EXPECT_EQ(parse(c.text) != nullptr, c.parsed) << c.label;
  }
  const Plist decoded = parse(xml_head + "<plist><string>a &lt; b &amp; &#x4E2D;</string></plist>");
  ASSERT_NE(decoded, nullptr);
  char* text = nullptr;
  plist_get_string_val(decoded.get(), &text);
  EXPECT_STREQ(text, "a < b & \xE4\xB8\xAD");
  free(text);
}

// Keys libplist's hash puts in one chain, or one key repeated after many, make filling a dictionary
// quadratic; a dictionary of a thousand ordinary keys is read.
TEST(PlistXmlMarkup, DictionaryFillingWorkIsBounded) {
  std::string thousand = xml_head + "<plist><dict>";
  for (int k = 0; k < 1'000; ++k) thousand += "<key>key" + std::to_string(k) + "</key><true/>";
  thousand += "</dict></plist>";
  const struct {
    const char* label;
    std::string text;
    bool parsed;
  } cases[] = {
      {"16,384 keys of one hash", colliding_keys_xml(14), false},
      {"20,000 keys, then the last one 20,000 times", repeated_key_xml(20'000, 20'000), false},
      {"1,000 ordinary keys", thousand, true},
  };
  for (const auto& c : cases) {
    ASSERT_LE(c.text.size(), max_bytes) << c.label;
    EXPECT_EQ(parse(c.text) != nullptr, c.parsed) << c.label;
  }
  const auto counted = xml_shape_within(
      "<plist><dict><key>ab</key><true/><key>c</key><true/><key>d</key><true/>"
      "</dict></plist>",
      {});
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(counted->key_work, 390u);  // 3 pairs of keys, each 128 + 2 bytes
}

}  // namespace
}  // namespace quorvel_mac_core::plist
