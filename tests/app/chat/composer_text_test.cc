/*
 * Pins down how the text before the caret drives the mention popup, and how names are turned into
 * mention tokens. MentionQuery answers two questions about a text and a caret: what the popup
 * should do and with which filter, and which span a pick overwrites. MentionMap then swaps each
 * known @name for its token. Positions and lengths count QString's UTF-16 units, so an emoji such
 * as 😄 takes two.
 */
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "app/chat/MentionMap.h"
#include "app/chat/MentionQuery.h"

namespace {

using Action = MentionQuery::Action;

// The caret is where "|" stands in `typed`.
struct Case {
  // A text without "|" puts the caret at 0, as the empty case does.
  const char* typed;
  Action action;
  const char* filter;
};

TEST(MentionQueryTest, TheTextBeforeTheCaretOpensFiltersOrClosesThePopup) {
  // A just typed "@" opens the popup at the start of the text or after a space. After any other
  // character here, a newline included, it gives Filter with an empty filter. "@| #" still opens,
  // although the text ends in " #", and "a#|" closes because its "#" follows a letter.
  const std::vector<Case> cases = {
      {"@|", Action::Open, ""},
      {"a@|", Action::Filter, ""},
      {"hello @|", Action::Open, ""},
      {"@an|", Action::Filter, "an"},
      {"@anx|", Action::Filter, "anx"},
      {"hi @an| there", Action::Filter, "an"},
      {"hi| @an", Action::Close, ""},
      {"|@an", Action::Close, ""},
      {"", Action::Close, ""},
      {"hello|", Action::Close, ""},
      // Emoji before the caret count as one character each.
      {"😄 @|", Action::Open, ""},
      {"👍🏽 @|", Action::Open, ""},
      {"😄@|", Action::Filter, ""},
      {"😄 @an😄|", Action::Filter, "an😄"},
      // A text ending in " #" or "#" keeps the popup as it is, wherever the caret.
      {"@an #|", Action::Keep, ""},
      {"hi| @an #", Action::Keep, ""},
      {"#|", Action::Keep, ""},
      {"@| #", Action::Open, ""},
      {"a#|", Action::Close, ""},
      {"\n@|", Action::Filter, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QString text = QString::fromUtf8(c.typed);
    // Searched in the decoded QString, so the index is already in UTF-16 units: "😄 @|" gives 4.
    // Removing the marker afterwards shifts nothing before it.
    const int caret = static_cast<int>(text.indexOf(QLatin1Char('|')));
    text.remove(QLatin1Char('|'));
    const MentionQuery query = MentionQuery::forCaret(text, caret < 0 ? 0 : caret);
    EXPECT_EQ(query.action, c.action);
    EXPECT_EQ(query.filter, QString::fromUtf8(c.filter));
  }
}

TEST(MentionQueryTest, APickReplacesFromAfterTheLastAtUpToTheCaret) {
  struct Range {
    const char* text;
    int caret;
    int location;
    int length;
  };
  // In "😄 @a" the emoji fills 0 and 1, the space 2 and the "@" 3, so the range starts at 4 with
  // length 1. A lone "@" gives an empty range at 1, a plain insertion. Text after the caret stays
  // out of the range.
  const std::vector<Range> cases = {
      {"hi @an", 6, 4, 2}, {"hi @an there", 6, 4, 2}, {"@", 1, 1, 0},
      {"😄 @a", 5, 4, 1},   {"a@b @c", 6, 5, 1},
  };
  for (const Range& c : cases) {
    SCOPED_TRACE(c.text);
    const auto range = MentionQuery::replacementRange(QString::fromUtf8(c.text), c.caret);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->location, c.location);
    EXPECT_EQ(range->length, c.length);
  }
  EXPECT_FALSE(MentionQuery::replacementRange(QStringLiteral("no mention"), 10));
  // The "@" stands at 3, behind the caret at 2, so there is nothing to replace.
  EXPECT_FALSE(MentionQuery::replacementRange(QStringLiteral("hi @an"), 2));
}

TEST(MentionMapTest, EveryOccurrenceInAnyCaseBecomesTheTokenLongerNamesFirst) {
  MentionMap map;
  map.add(QStringLiteral("Ann"), QStringLiteral("[@u1|Ann]"));
  // Adding the same name and token again leaves one entry.
  map.add(QStringLiteral("Ann"), QStringLiteral("[@u1|Ann]"));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.apply(QStringLiteral("hi @ann : thanks, @ANN")),
            QStringLiteral("hi [@u1|Ann] : thanks, [@u1|Ann]"));

  // Added after "Ann" but has to be tried before it: otherwise "@Anna" would become "[@u1|Ann]a".
  map.add(QStringLiteral("Anna"), QStringLiteral("[@u2|Anna]"));
  EXPECT_EQ(map.apply(QStringLiteral("@Anna and @Ann")),
            QStringLiteral("[@u2|Anna] and [@u1|Ann]"));
  // A known name given another token takes the new one.
  map.add(QStringLiteral("Ann"), QStringLiteral("[@u9|Ann]"));
  EXPECT_EQ(map.tokenFor(QStringLiteral("@Ann")), QStringLiteral("[@u9|Ann]"));
  EXPECT_EQ(map.apply(QStringLiteral("no names")), QStringLiteral("no names"));
  map.clear();
  EXPECT_TRUE(map.isEmpty());
  EXPECT_EQ(map.apply(QStringLiteral("@Ann")), QStringLiteral("@Ann"));
}

}  // namespace
