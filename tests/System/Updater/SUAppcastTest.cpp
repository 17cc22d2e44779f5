/*
 * Tests how SUAppcast turns an update feed (RSS with the updater's namespace) into items and how
 * bestItem picks the release to offer. The helpers feed, item and versions build feed text and
 * reduce the parsed result to a list of version strings. The cases cover reading every field,
 * resolving elements by namespace URI rather than prefix, critical and informational flags,
 * choosing among channels, systems, enclosures and versions, resolving relative addresses, and
 * picking release notes by language. They also check that text that is not an appcast is refused
 * with the parse error, and that feeds with tens of thousands of items or declarations finish in
 * bounded time.
 */
#include "System/Updater/SUAppcast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Updater/SUErrors.h"
#include "tests/System/Updater/UpdateFixtures.h"

using sys::SUAppcast;
using sys::SUAppcastItem;

namespace {

// Taken from SUAppcast itself, so every prefix the tests bind points at exactly the URI the parser
// matches; a prefix bound to any other URI must leave its elements unrecognised.
const std::string sparkleURI = SUAppcast::sparkleNamespace;

// Binds `prefix` to the updater's namespace on the root. Passing another prefix here while the
// items use that same prefix (as in feed(item("2", "", "", "su"), "su")) shows that matching
// follows the binding, not the spelling.
std::string feed(const std::string& items, const std::string& prefix = "sparkle") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:" + prefix + "=\"" + sparkleURI +
           "\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>Lumeno</title>" + items +
           "</channel></rss>";
}

// An item whose version is an element, `extra` inside it, an enclosure with `enclosure`
// attributes.
std::string item(const std::string& version, const std::string& extra = "", const std::string& enclosure = "",
                 const std::string& p = "sparkle") {
    return "<item><title>Version " + version + "</title><" + p + ":version>" + version + "</" + p + ":version>" +
           extra + "<enclosure url=\"https://example.invalid/Lumeno-" + version +
           ".tar.gz\" length=\"100\" type=\"application/octet-stream\" " + enclosure + "/></item>";
}

// Lists versionString in feed order. An item the parser drops, for example because it has no
// recognised version, simply has no entry, so a case expecting {} means nothing was recognised.
std::vector<std::string> versions(const SUAppcast& appcast) {
    std::vector<std::string> out;
    for (const auto& i : appcast.items()) out.push_back(i.versionString);
    return out;
}

TEST(SUAppcast, ReadsEveryFieldOfAnItem) {
    const auto appcast = SUAppcast::parse(feed(R"(
        <item>
          <title>Lumeno 2.0</title>
          <pubDate>Sat, 26 Jul 2025 10:00:00 +0000</pubDate>
          <sparkle:version> 200 </sparkle:version>
          <sparkle:shortVersionString>2.0</sparkle:shortVersionString>
          <sparkle:minimumSystemVersion>5.10</sparkle:minimumSystemVersion>
          <sparkle:releaseNotesLink>https://example.invalid/notes/2.0.html</sparkle:releaseNotesLink>
          <sparkle:criticalUpdate sparkle:version="150"/>
          <description><![CDATA[<h2>New</h2><ul><li>Faster</li></ul>]]></description>
          <enclosure url="https://example.invalid/Lumeno-2.0.tar.xz" length="123456" type="application/x-xz"
                     sparkle:edSignature="c2lnbmF0dXJl" sparkle:os="linux"/>
        </item>)"));
    // Exactly one item must come out, so indexing [0] below is valid.
    ASSERT_EQ(appcast.items().size(), 1u);
    const SUAppcastItem& i = appcast.items()[0];
    EXPECT_EQ(i.title, "Lumeno 2.0");
    EXPECT_EQ(i.dateString, "Sat, 26 Jul 2025 10:00:00 +0000");
    // The element text " 200 " has surrounding spaces, and the expected value "200" requires them
    // trimmed.
    EXPECT_EQ(i.versionString, "200");
    EXPECT_EQ(i.displayVersionString, "2.0");
    EXPECT_EQ(i.minimumSystemVersion, "5.10");
    EXPECT_EQ(i.releaseNotesURL, "https://example.invalid/notes/2.0.html");
    // The CDATA body comes back as raw markup text, not as parsed child elements.
    EXPECT_EQ(i.itemDescription, "<h2>New</h2><ul><li>Faster</li></ul>");
    EXPECT_EQ(i.fileURL, "https://example.invalid/Lumeno-2.0.tar.xz");
    EXPECT_EQ(i.contentLength, 123456u);
    EXPECT_EQ(i.type, "application/x-xz");
    EXPECT_EQ(i.edSignature, "c2lnbmF0dXJl");
    EXPECT_EQ(i.os, "linux");
    // The version attribute on criticalUpdate limits it to older hosts: host "100" is below 150
    // and gets a critical update, while host "150" is not below it and does not.
    EXPECT_TRUE(i.criticalUpdate);
    EXPECT_TRUE(i.isCriticalUpdate("100"));
    EXPECT_FALSE(i.isCriticalUpdate("150"));  // critical only below its version
}

TEST(SUAppcast, VersionsMayBeEnclosureAttributesAndElementsWin) {
    // The first item has versions only as enclosure attributes (7, 0.7). The second has element 9,
    // which beats attribute 8, while its display version still comes from attribute 0.8 because no
    // element gives one. The third has no version anywhere and is dropped, so the list is {"7",
    // "9"}.
    const auto appcast = SUAppcast::parse(feed(
        R"(<item><enclosure url="https://e.invalid/a" length="1" sparkle:version="7" sparkle:shortVersionString="0.7"/></item>
           <item><sparkle:version>9</sparkle:version>
                 <enclosure url="https://e.invalid/b" length="1" sparkle:version="8" sparkle:shortVersionString="0.8"/></item>
           <item><title>no version anywhere</title><enclosure url="https://e.invalid/c" length="1"/></item>)"));
    ASSERT_EQ(versions(appcast), (std::vector<std::string>{"7", "9"}));
    EXPECT_EQ(appcast.items()[0].displayVersion(), "0.7");
    EXPECT_EQ(appcast.items()[1].displayVersionString, "0.8");
}

TEST(SUAppcast, TheNamespaceCountsNotThePrefix) {
    struct Case {
        const char* label;
        std::string xml;
        std::vector<std::string> versions;
    };
    // Notes on the subtler cases: a binding on one item ends with that item, so the next item's
    // u:version is unbound and only "3" remains. Rebinding sparkle on the first item hides its
    // version and drops it, leaving "4". On the doubly declared item the later xmlns:p wins, so
    // p:version is ignored and the root's sparkle:version 8 is read. The long-prefix pair requires
    // whole prefixes to be compared, not leading letters.
    const Case cases[] = {
        {"the usual prefix", feed(item("2")), {"2"}},
        {"another prefix", feed(item("2", "", "", "su"), "su"), {"2"}},
        {"bound on the item itself",
         feed("<item xmlns:u=\"" + sparkleURI +
              "\"><u:version>3</u:version><enclosure url=\"https://e.invalid/x\"/></item>"),
         {"3"}},
        {"the usual prefix bound to another namespace",
         "<rss xmlns:sparkle=\"http://example.invalid/other\"><channel>" + item("2") + "</channel></rss>",
         {}},
        {"no binding at all", "<rss><channel>" + item("2") + "</channel></rss>", {}},
        {"bound on the channel", "<rss><channel xmlns:s=\"" + sparkleURI + "\">" + item("2", "", "", "s") + "</channel></rss>",
         {"2"}},
        {"a binding on one item ends with it",
         feed("<item xmlns:u=\"" + sparkleURI + "\"><u:version>3</u:version><enclosure url=\"https://e.invalid/x\"/></item>" +
              item("4", "", "", "u")),
         {"3"}},
        {"the usual prefix rebound on one item only",
         feed("<item xmlns:sparkle=\"http://example.invalid/other\"><sparkle:version>3</sparkle:version>"
              "<enclosure url=\"https://e.invalid/x\"/></item>" +
              item("4")),
         {"4"}},
        {"rebound on one element, the prefix is the updater's again after it",
         feed("<item><sparkle:version xmlns:sparkle=\"http://example.invalid/other\">3</sparkle:version>"
              "<sparkle:version>5</sparkle:version><enclosure url=\"https://e.invalid/x\"/></item>"),
         {"5"}},
        {"the updater's namespace as the default of one element",
         feed("<item><version xmlns=\"" + sparkleURI + "\">6</version><enclosure url=\"https://e.invalid/x\"/></item>"),
         {"6"}},
        {"long prefixes alike in their first letters, the other first",
         "<rss xmlns:longprefix1=\"" + sparkleURI + "\" xmlns:longprefix2=\"urn:other\"><channel><item>"
         "<longprefix2:version>3</longprefix2:version><longprefix1:version>4</longprefix1:version>"
         "<enclosure url=\"https://e.invalid/x\"/></item></channel></rss>",
         {"4"}},
        {"long prefixes alike in their first letters, the updater's first",
         "<rss xmlns:longprefix1=\"" + sparkleURI + "\" xmlns:longprefix2=\"urn:other\"><channel><item>"
         "<longprefix1:version>4</longprefix1:version><longprefix2:version>3</longprefix2:version>"
         "<enclosure url=\"https://e.invalid/x\"/></item></channel></rss>",
         {"4"}},
        {"declared twice on one element, the last counts",
         "<rss xmlns:sparkle=\"" + sparkleURI + "\"><channel><item xmlns:p=\"" + sparkleURI +
             "\" xmlns:p=\"urn:other\"><p:version>7</p:version><sparkle:version>8</sparkle:version>"
             "<enclosure url=\"https://e.invalid/x\"/></item></channel></rss>",
         {"8"}},
    };
    // The label is streamed into each expectation so a failure names the case.
    for (const auto& c : cases) EXPECT_EQ(versions(SUAppcast::parse(c.xml)), c.versions) << c.label;
}

// Each case puts the binding at a different level. The last one declares it on an earlier item and
// again on the chosen one, so the chosen item must rely on its own declaration, not on the earlier
// item's.
TEST(SUAppcast, TheChosenItemIsReadWithTheNamespacesOfItsFeed) {
    // The release chosen is read once more in full: with the declarations of the feed's
    // root, its channel and the item itself in scope, as when the feed was first read.
    auto withPrefix = [](const std::string& p) {
        // The enclosure's signature attribute uses the same prefix, so it is only read when the
        // prefix resolves at the enclosure too.
        return "<" + p + ":version>2</" + p + ":version><" + p + ":shortVersionString>2.0</" + p +
               ":shortVersionString><enclosure url=\"https://e.invalid/x\" " + p + ":edSignature=\"c2ln\"/>";
    };
    struct Case {
        const char* label;
        std::string xml;
    };
    const Case cases[] = {
        {"declared on the root", "<rss xmlns:a=\"" + sparkleURI + "\"><channel><item>" + withPrefix("a") + "</item></channel></rss>"},
        {"declared on the channel",
         "<rss><channel xmlns:b=\"" + sparkleURI + "\"><item>" + withPrefix("b") + "</item></channel></rss>"},
        {"declared on the item",
         "<rss><channel><item xmlns:c=\"" + sparkleURI + "\">" + withPrefix("c") + "</item></channel></rss>"},
        {"declared on an item before it, and again on it",
         "<rss><channel><item xmlns:d=\"" + sparkleURI + "\"><d:version>1</d:version></item><item xmlns:d=\"" +
             sparkleURI + "\">" + withPrefix("d") + "</item></channel></rss>"},
    };
    for (const auto& c : cases) {
        const auto appcast = SUAppcast::parse(c.xml);
        // With host version "1", the version-2 item is the only newer one. In the last case the
        // version-1 item is not newer and cannot be chosen.
        const auto best = appcast.bestItem("1", "6.1");
        ASSERT_TRUE(best) << c.label;
        EXPECT_EQ(best->displayVersionString, "2.0") << c.label;
        EXPECT_EQ(best->edSignature, "c2ln") << c.label;
        // The copy kept in items() must agree with bestItem's result.
        EXPECT_EQ(appcast.items().back().displayVersionString, "2.0") << c.label;
    }
}

TEST(SUAppcast, CriticalUpdateAsElementOrTag) {
    // The three items mark criticality as a direct element, nested inside a tags element, and not
    // at all.
    const auto appcast = SUAppcast::parse(feed(item("2", "<sparkle:criticalUpdate/>") +
                                               item("3", "<sparkle:tags><sparkle:criticalUpdate/></sparkle:tags>") +
                                               item("4")));
    ASSERT_EQ(appcast.items().size(), 3u);
    EXPECT_TRUE(appcast.items()[0].isCriticalUpdate("1"));
    EXPECT_TRUE(appcast.items()[1].isCriticalUpdate("1"));
    EXPECT_FALSE(appcast.items()[2].isCriticalUpdate("1"));
}

TEST(SUAppcast, BestItemIsTheNewestThatFitsThisBundleAndSystem) {
    struct Case {
        const char* label;
        std::string items;
        // A null expected means bestItem must return an empty optional.
        const char* expected;  // nullptr: none
    };
    const Case cases[] = {
        {"nothing newer", item("1") + item("0.9"), nullptr},
        {"the newest, wherever it stands", item("2") + item("4") + item("3"), "4"},
        {"another channel is skipped", item("2") + item("5", "<sparkle:channel>beta</sparkle:channel>"), "2"},
        {"another system is skipped", item("2") + item("5", "", "sparkle:os=\"windows\""), "2"},
        {"this system by name", item("5", "", "sparkle:os=\"linux\""), "5"},
        {"a system too old is skipped",
         item("2") + item("5", "<sparkle:minimumSystemVersion>999.0</sparkle:minimumSystemVersion>"), "2"},
        {"a system new enough", item("5", "<sparkle:minimumSystemVersion>2.6</sparkle:minimumSystemVersion>"), "5"},
        {"an item without enclosure is skipped",
         item("2") + "<item><sparkle:version>6</sparkle:version></item>", "2"},
        {"of equal versions the first", item("3", "<title>first</title>") + item("3"), "3"},
        {"a system too new is skipped",
         item("2") + item("5", "<sparkle:maximumSystemVersion>6.0</sparkle:maximumSystemVersion>"), "2"},
        {"a system old enough", item("5", "<sparkle:maximumSystemVersion>6.1.0</sparkle:maximumSystemVersion>"), "5"},
        {"a delta is no whole update",
         item("2") + "<item><sparkle:version>5</sparkle:version><enclosure url=\"https://e.invalid/d\" "
                     "length=\"1\" sparkle:deltaFrom=\"1\"/></item>",
         "2"},
        {"an informational item needs no archive",
         item("2") + "<item><sparkle:version>5</sparkle:version><sparkle:informationalUpdate/></item>", "5"},
        {"informational below a version the host is under",
         "<item><sparkle:version>5</sparkle:version><sparkle:informationalUpdate><sparkle:belowVersion>2"
         "</sparkle:belowVersion></sparkle:informationalUpdate></item>",
         "5"},
        {"informational only below a version the host is past, and no archive",
         item("2") + "<item><sparkle:version>5</sparkle:version><sparkle:informationalUpdate><sparkle:belowVersion>"
                     "0.5</sparkle:belowVersion></sparkle:informationalUpdate></item>",
         "2"},
    };
    for (const auto& c : cases) {
        // Each case is parsed afresh, so a case cannot affect another.
        const auto best = SUAppcast::parse(feed(c.items)).bestItem("1", "6.1.0");
        if (!c.expected) {
            EXPECT_FALSE(best) << c.label;
        } else {
            ASSERT_TRUE(best) << c.label;
            EXPECT_EQ(best->versionString, c.expected) << c.label;
        }
    }
    // An item for another system is chosen when it also carries an enclosure for this one;
    // a delta beside the whole archive is passed over.
    const auto both = SUAppcast::parse(feed(
        "<item><sparkle:version>7</sparkle:version>"
        "<enclosure url=\"https://e.invalid/delta\" length=\"1\" sparkle:os=\"linux\" sparkle:deltaFrom=\"1\"/>"
        "<enclosure url=\"https://e.invalid/mac\" length=\"1\" sparkle:os=\"macos\"/>"
        "<enclosure url=\"https://e.invalid/linux\" length=\"2\" sparkle:os=\"linux\"/></item>"));
    // The first assertion guarantees the optional is engaged before the next line dereferences it.
    ASSERT_TRUE(both.bestItem("1", "6.1"));
    EXPECT_EQ(both.bestItem("1", "6.1")->fileURL, "https://e.invalid/linux");
}

TEST(SUAppcast, InformationalItemsAreOnlyToBeReadAbout) {
    // The first item is informational only below version 3 and carries a link; the second marks
    // informational inside tags with no version limit and has no enclosure.
    const auto appcast = SUAppcast::parse(feed(
        "<item><sparkle:version>5</sparkle:version><link>https://e.invalid/5</link>"
        "<sparkle:informationalUpdate><sparkle:belowVersion>3</sparkle:belowVersion></sparkle:informationalUpdate>"
        "<enclosure url=\"https://e.invalid/5.tar.gz\" length=\"1\"/></item>"
        "<item><sparkle:version>6</sparkle:version><sparkle:tags><sparkle:informationalUpdate/></sparkle:tags></item>"));
    const auto& items = appcast.items();
    ASSERT_EQ(items.size(), 2u);
    // The item's link element becomes infoURL.
    EXPECT_EQ(items[0].infoURL, "https://e.invalid/5");
    EXPECT_TRUE(items[0].isInformationOnlyUpdate("2"));
    EXPECT_FALSE(items[0].isInformationOnlyUpdate("3")) << "a usual update from version 3 on";
    // With no belowVersion, the second item is informational for any host, shown here with "5".
    EXPECT_TRUE(items[1].isInformationOnlyUpdate("5"));
    // A plain item with an enclosure is never informational.
    EXPECT_FALSE(SUAppcast::parse(feed(item("5"))).items()[0].isInformationOnlyUpdate("1"));
}

TEST(SUAppcast, RelativeAddressesAreTheFeeds) {
    // Relative addresses resolve against this feed URL, whose directory is /Lumeno/.
    const auto address = sys::URL::string("https://updates.example/Lumeno/appcast.xml");
    const auto appcast = SUAppcast::parse(
        feed("<item><sparkle:version>2</sparkle:version><link>../</link>"
             "<sparkle:releaseNotesLink>/notes/2.html</sparkle:releaseNotesLink>"
             "<enclosure url=\"Lumeno-2.tar.gz\" length=\"1\"/></item>" +
             item("3")),
        address);
    const auto& items = appcast.items();
    ASSERT_EQ(items.size(), 2u);
    // "Lumeno-2.tar.gz" resolves against the feed's directory.
    EXPECT_EQ(items[0].fileURL, "https://updates.example/Lumeno/Lumeno-2.tar.gz");
    // The leading slash in "/notes/2.html" resolves from the host root.
    EXPECT_EQ(items[0].releaseNotesURL, "https://updates.example/notes/2.html");
    // "../" climbs from /Lumeno/ to the root.
    EXPECT_EQ(items[0].infoURL, "https://updates.example/");
    EXPECT_EQ(items[1].fileURL, "https://example.invalid/Lumeno-3.tar.gz") << "an absolute address stands";
}

TEST(SUAppcast, ReleaseNotesInThePersonsLanguage) {
    // Builds one releaseNotesLink per pair; an empty language omits the xml:lang attribute
    // entirely.
    auto notes = [](const std::vector<std::pair<std::string, std::string>>& links) {
        std::string elements;
        for (const auto& [language, address] : links) {
            elements += "<sparkle:releaseNotesLink" + (language.empty() ? "" : " xml:lang=\"" + language + "\"") +
                        ">" + address + "</sparkle:releaseNotesLink>";
        }
        return feed(item("2", elements));
    };
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> links;
        std::vector<std::string> languages;
        const char* chosen;
    };
    const Case cases[] = {
        {"the person's language", {{"en", "en"}, {"de", "de"}, {"", "plain"}}, {"de"}, "de"},
        {"by the language of a regional tag", {{"en", "en"}, {"de", "de"}}, {"de-DE", "en"}, "de"},
        {"the whole tag first", {{"pt-PT", "pt"}, {"pt_BR", "br"}}, {"pt-BR"}, "br"},
        {"the second language when the first is missing", {{"de", "de"}, {"fr", "fr"}}, {"it", "fr"}, "fr"},
        {"else the one without a language", {{"en", "en"}, {"", "plain"}, {"de", "de"}}, {"fr"}, "plain"},
        {"else the first", {{"en", "en"}, {"de", "de"}}, {"fr"}, "en"},
        {"one link whatever its language", {{"de", "de"}}, {"en"}, "de"},
    };
    for (const auto& c : cases) {
        // No feed address is given; the third argument lists the person's languages in order of
        // preference.
        const auto appcast = SUAppcast::parse(notes(c.links), std::nullopt, c.languages);
        // at(0) throws rather than reading past the end if parsing produced no item.
        EXPECT_EQ(appcast.items().at(0).releaseNotesURL, c.chosen) << c.label;
    }
}

TEST(SUAppcast, ManyNamespaceDeclarationsCostOnlyTheirReading) {
    // Each declaration on the feed's root stays in scope for every element below it.
    // Prefixes each of its own namespace, or all of the updater's.
    auto declarations = [](bool updaters) {
        // With `updaters` true, all 40000 prefixes name the updater's namespace; otherwise each
        // names a distinct URN.
        std::string text;
        for (int i = 0; i < 40000; ++i)
            text += " xmlns:n" + std::to_string(i) + "=\"" + (updaters ? sparkleURI : "urn:x:" + std::to_string(i)) + "\"";
        return text;
    };
    std::string items, rebinding;
    // Versions run from "1.0" to "1.39999".
    for (int i = 0; i < 40000; ++i) {
        items += item("1." + std::to_string(i));
        // Each item takes the updater's usual prefix away and binds another for itself.
        rebinding += "<item xmlns:sparkle=\"urn:other\" xmlns:u=\"" + sparkleURI + "\"><u:version>1." + std::to_string(i) +
                     "</u:version><enclosure url=\"https://e.invalid/x\"/></item>";
    }
    struct Case {
        const char* label;
        std::string xml;
    };
    const Case cases[] = {
        {"prefixes of other namespaces",
         "<rss version=\"2.0\"" + declarations(false) + " xmlns:sparkle=\"" + sparkleURI + "\"><channel>" + items +
             "</channel></rss>"},
        {"every prefix the updater's",
         "<rss version=\"2.0\"" + declarations(true) + " xmlns:sparkle=\"" + sparkleURI + "\"><channel>" +
             items + "</channel></rss>"},
        {"the updater's prefix rebound on every item",
         "<rss version=\"2.0\"" + declarations(false) + " xmlns:sparkle=\"" + sparkleURI + "\"><channel>" +
             rebinding + "</channel></rss>"},
    };
    for (const auto& c : cases) {
        std::size_t count = 0;
        std::optional<SUAppcastItem> best;
        // The parse and the choice both run inside the lambda under a 60-second bound, which must
        // report success.
        ASSERT_TRUE(corvale::test::finishesWithin(
            [&] {
                const auto appcast = SUAppcast::parse(c.xml);
                best = appcast.bestItem("1", "6.1");
                count = appcast.items().size();
            },
            std::chrono::seconds(60)))
            << c.label;
        // All 40000 items must be recognised in every case, including the case where each item
        // rebinds sparkle away and reads through u.
        EXPECT_EQ(count, 40000u) << c.label;
        ASSERT_TRUE(best) << c.label;
        // "1.39999" is the newest only if components compare as numbers: 39999 > 9999, whereas a
        // plain string comparison would prefer "1.9999".
        EXPECT_EQ(best->versionString, "1.39999") << c.label;
    }
}

TEST(SUAppcast, WhatIsNoAppcastIsRefused) {
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"HTML", "<html><body><p>Not found</body></html>"},
        {"JSON", "{\"items\": []}"},
        {"cut short", feed(item("2")).substr(0, 120)},
        {"XML of another kind", "<?xml version=\"1.0\"?><feed><entry/></feed>"},
        {"RSS without a channel", "<rss version=\"2.0\"></rss>"},
    };
    for (const auto& c : cases) {
        try {
            SUAppcast::parse(c.text);
            // ADD_FAILURE is non-fatal, so the remaining cases still run after one parses by
            // mistake.
            ADD_FAILURE() << c.label << ": parsed";
        } catch (const sys::Error& error) {
            EXPECT_EQ(error.domain(), sys::SUSparkleErrorDomain) << c.label;
            EXPECT_EQ(error.code(), sys::SUAppcastParseError) << c.label;
        }
    }
}

TEST(SUAppcast, TenThousandItems) {
    std::string items;
    // Item 4321 gets version 1.99999; the others are 1.0 to 1.9999, so the newest sits mid-feed.
    for (int i = 0; i < 10000; ++i) items += item("1." + std::to_string(i == 4321 ? 99999 : i));
    const auto appcast = SUAppcast::parse(feed(items));
    EXPECT_EQ(appcast.items().size(), 10000u);
    // Host "1.5" is older than many items (component 5 < 9999), and the pick must be 1.99999
    // because 99999 exceeds every other last component.
    const auto best = appcast.bestItem("1.5", "6.1");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->versionString, "1.99999");
}

}  // namespace
