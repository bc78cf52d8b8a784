// The HTML report, read back through an HTML parser (Python's html.parser,
// tests/testdata/report/html_outline.py): its frame, its sections, and that
// hostile names arrive as text and never as markup.
#include "certs/report/report_html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "certs/analysis/analyze.h"
#include "certs/codec/pem.h"
#include "certs/json/json.h"
#include "certs/report/report_json.h"
#include "output_test_util.h"

namespace olvanta::certs {
namespace {

using olvanta::testing::HaveTool;
using olvanta::testing::LoadInput;
using olvanta::testing::ReadFileText;
using olvanta::testing::RunCommand;
using olvanta::testing::TestData;

// ---- The parsed document --------------------------------------------------

struct Node {
  std::string tag;  // "" for a text node
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<Node> children;
  std::string text;  // text nodes

  // Gives a pointer into this node's own attribute list, or nullptr when the attribute is absent,
  // so a missing attribute differs from an empty one. When a name occurs twice, the first one
  // wins.
  const std::string* Attr(std::string_view name) const {
    for (const auto& [k, v] : attrs)
      if (k == name) return &v;
    return nullptr;
  }
  // Returns the whole attribute, not a set of classes. Comparisons elsewhere are therefore exact:
  // "verdict error" matches only with both words in that order and nothing added. A node without a
  // class gives the same "" as an empty class.
  std::string Class() const {
    const std::string* c = Attr("class");
    return c ? *c : "";
  }
  // All text below this node, in document order.
  std::string Text() const {
    // Text nodes end the recursion. The pieces are joined without separators, and a br contributes
    // nothing, so texts on both sides of one run together in the expected strings, as in "1
    // private key(s)note ".
    if (tag.empty()) return text;
    std::string out;
    for (const Node& c : children)
      out += c.Text();
    return out;
  }
  // Element children only.
  std::vector<const Node*> Elements() const {
    // The pointers refer to the elements of `children`, so they hold only while the tree stays
    // alive and unchanged.
    std::vector<const Node*> out;
    for (const Node& c : children)
      if (!c.tag.empty()) out.push_back(&c);
    return out;
  }
  // Visits the node itself before its children, from first to last. That is document order, and
  // tests that index into search results rely on it.
  void Walk(const std::function<void(const Node&)>& f) const {
    f(*this);
    for (const Node& c : children)
      c.Walk(f);
  }
  // Searches this node as well as everything below it, at any depth. Text nodes are dropped before
  // `pred` is asked, so a predicate sees elements only. The results point into the tree.
  std::vector<const Node*> FindAll(const std::function<bool(const Node&)>& pred) const {
    std::vector<const Node*> out;
    Walk([&](const Node& n) {
      if (!n.tag.empty() && pred(n)) out.push_back(&n);
    });
    return out;
  }
  // The comparison is case-sensitive. Python's html.parser hands over tag names in lower case, so
  // callers search for "lab" even where the input had "Lab".
  std::vector<const Node*> ByTag(const std::string& t) const {
    return FindAll([&](const Node& n) { return n.tag == t; });
  }
};

// Turns the outline's JSON into nodes by recursion: a string becomes a text node with an empty
// tag, anything else is read as an element. An element must have "tag", "attrs" and "children",
// because the results of Find are used without a check.
Node FromJson(const json::Value& v) {
  Node n;
  if (v.IsString()) {
    n.text = v.AsString();
    return n;
  }
  n.tag = v.Find("tag")->AsString();
  // Each attribute is a two-item array of name and value. Keeping them in a vector instead of a
  // map preserves their order and any duplicates, so tests can compare attribute lists exactly.
  for (const json::Value& a : v.Find("attrs")->AsArray())
    n.attrs.emplace_back(a.AsArray()[0].AsString(), a.AsArray()[1].AsString());
  for (const json::Value& c : v.Find("children")->AsArray())
    n.children.push_back(FromJson(c));
  return n;
}

// Owns the whole tree. Every Node pointer the searches return points into `root`, so a test has to
// keep its Document in a named variable for as long as it uses such pointers.
struct Document {
  std::string doctype;
  Node root;
};

// Parses `html` with Python's html.parser; fails the test on any markup
// error the outline script reports.
Document Parsed(const std::string& html) {
  Document d;
  auto r = RunCommand({"python3", TestData("report/html_outline.py")}, html);
  // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in a
  // function that returns a Document. The output is still parsed after a bad exit code, so the
  // reported errors show up too.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto v = json::Value::Parse(r.out);
  if (!v.ok()) {
    // Unreadable output records a failure and gives an empty Document. Its root has no tag and no
    // children, so later searches find nothing and the callers' ASSERTs stop the test.
    ADD_FAILURE() << v.error().Message();
    return d;
  }
  // Each reported error becomes its own non-fatal failure, so one run lists all of them.
  for (const json::Value& e : v->Find("errors")->AsArray())
    ADD_FAILURE() << "markup error: " << e.AsString();
  // When the script reports no doctype string, `doctype` stays empty and the comparison in the
  // test fails, instead of AsString being called on another type.
  if (v->Find("doctype")->IsString()) d.doctype = v->Find("doctype")->AsString();
  d.root = FromJson(*v->Find("tree"));
  return d;
}

std::string Render(const Analysis& a) {
  auto html = ReportHTML(a);
  EXPECT_TRUE(html.ok());
  // A failed render has already been recorded by the line above. The empty string only lets the
  // caller continue without reading a missing value.
  return html.ok() ? *html : "";
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. It has to
// be used directly in the test body; inside a helper it would leave only the helper and the test
// would run on.
#define REQUIRE_PYTHON() \
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing"

// ---- Analyses ---------------------------------------------------------------

Instant At(int64_t y, int m, int d, int h, int min) {
  // Seconds and the last field are zero. Fixtures that need seconds add them with AddSeconds.
  return Instant::FromCivil(CivilTime{y, m, d, h, min, 0, 0});
}

// The length argument is needed: built from the literal alone, the string would stop at the NUL
// and be empty.
const std::string kNul("\0", 1);
// Mixes a script element, an ampersand, an unknown tag, both kinds of quote, a plus sign, a NUL
// and an image with an event handler. Joining std::string values keeps the NUL in the middle, so
// the text after it has to survive as well.
const std::string kHostile =
    "<script>alert('x')</script> R&D <Lab> \"q\" a+b" + kNul + "end <img src=x onerror=alert(1)>";
// A text as a reader of the report sees it: NUL shown as U+FFFD.
std::string Shown(const std::string& s) {
  // Only NUL is replaced and every other byte is copied. This gives the right expectation only for
  // texts without other control characters or invalid UTF-8, which holds for kHostile.
  std::string out;
  for (char c : s)
    out += c == '\0' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
  return out;
}
// Computed at start-up from kHostile, which in turn uses kNul. Within one source file such objects
// are initialised in order of definition, so these three must stay in this order.
const std::string kHostileText = Shown(kHostile);

CertificateInfo Cert(const std::string& id, const std::string& name, Validity validity,
                     int64_t days) {
  CertificateInfo c;
  c.id = id;
  c.subject = "CN=" + name + ",O=Olvanta";
  c.issuer = "CN=Issuer";
  c.subjectName = name;
  c.issuerName = "Issuer";
  c.serialNumber = "10:01";
  c.notBefore = At(2025, 1, 1, 0, 0);
  // The end date follows from `days`, counted from 7 March 2025 09:05, plus 59 seconds. For 12
  // days it is 19 March 09:05:59 and for -3 days 4 March 09:05:59. The expected rows say 09:05, so
  // the seconds must be cut off and not rounded up.
  c.notAfter = At(2025, 3, 7, 9, 5).AddSeconds(days * 86400 + 59);
  // Stored as given, as is `validity`. Nothing here derives one from the other, so callers have to
  // pass values that fit together.
  c.daysRemaining = days;
  c.validity = validity;
  c.signatureAlgorithm = "ECDSA-SHA256";
  c.publicKeyAlgorithm = "ECDSA";
  c.keySize = 256;
  c.keyDescription = "ECDSA P-256 (256-bit)";
  c.role = "End entity";
  // The two key identifiers have values that occur nowhere else in the fixture, so SectionsInOrder
  // can search the report's text for them and prove that they are left out.
  c.subjectKeyId = "AA:BB";
  c.authorityKeyId = "CC:DD";
  c.sha1 = "01:02";
  c.sha256 = "03:04";
  c.sources = {"a.pem", "b.pfx"};
  return c;
}

Analysis Hostile() {
  Analysis a;
  a.tool = std::string(kToolName);
  // The 59 seconds check that the "Generated" line shows 09:05 and does not round to 09:06.
  a.generatedAt = At(2025, 3, 7, 9, 5).AddSeconds(59);
  a.expiringSoonDays = 30;
  a.verdict = Severity::kError;
  a.verdictText = "Problems: " + kHostile;
  // Agrees with the findings below: two errors, one warning, one passed. There is no entry for
  // kInfo, so the report has to print "0 note(s)" for a severity missing from the list.
  a.counts = {{Severity::kError, 2}, {Severity::kWarning, 1}, {Severity::kOk, 1}};
  // One file with a format, counts and a note, and one without a format, which takes the "Not
  // inspected" path.
  a.files = {
      FileSummary{kHostile + ".pem", Format::kPem, 2, 1, {"note " + kHostile}},
      FileSummary{
          "locked.pfx", {}, 0, 0, {"Not inspected: Enter the PFX password to inspect this file."}},
  };
  // This certificate has DNS names, IP addresses and extended key usage but no email addresses,
  // URIs or key usage; the expired one below is the reverse. Together they show each of the six
  // optional rows once present and once absent.
  CertificateInfo soon = Cert(std::string(64, 'a'), kHostile, Validity::kExpiringSoon, 12);
  soon.dnsNames = {"a.example", "b+c.example"};
  soon.ipAddresses = {"192.0.2.1"};
  soon.extKeyUsage = {"Server authentication"};
  CertificateInfo expired = Cert(std::string(64, 'b'), "Old CA", Validity::kExpired, -3);
  expired.role = "Root CA";
  expired.keyUsage = {"Certificate signing", "CRL signing"};
  expired.emailAddresses = {"ca@example.test"};
  expired.uris = {"https://example.test/ca"};
  a.certificates = {soon, expired};
  // Three cases: a key matched to a certificate in the list, a key without a match, and a key
  // marked as matched whose identifier belongs to no certificate here.
  a.keys = {
      Key{std::string(64, 'c'), "ECDSA P-256 (256-bit)", "a.key", soon.id, true},
      Key{std::string(64, 'd'), "RSA 2048-bit", kHostile + ".key", "", false},
      Key{std::string(64, 'e'), "Ed25519 (256-bit)", "c.key", std::string(64, 'f'), true},
  };
  // The links are indexes into a.certificates, so reordering that list changes what the chain
  // shows.
  a.chains = {Chain{kHostile,
                    {ChainLink{0}, ChainLink{1}},  // soon, then expired
                    ChainStatus::kComplete,
                    "Chain of " + kHostile,
                    ""}};
  a.findings = {
      Finding{Severity::kError, "expired", "Expired: " + kHostile, "Detail " + kHostile,
              expired.id},
      Finding{Severity::kError, "key-mismatch", "Private key matches no certificate", "d", ""},
      Finding{Severity::kWarning, "expiring-soon", "Expires soon", "w", soon.id},
      Finding{Severity::kOk, "key-match", "Private key matches", "ok", soon.id},
  };
  a.limitations.assign(kLimitations.begin(), kLimitations.end());
  return a;
}

// The least an analysis can hold: no files, findings, chains, certificates, keys or counts. The
// verdict, the generation time and the limitations are still set, because the report prints them
// in this state too.
Analysis Empty() {
  Analysis a;
  a.tool = std::string(kToolName);
  a.generatedAt = At(2025, 3, 7, 9, 5);
  a.verdict = Severity::kInfo;
  a.verdictText = "Open certificate files to start.";
  a.limitations.assign(kLimitations.begin(), kLimitations.end());
  return a;
}

// The h2 headings and, for each, the element nodes up to the next one.
std::vector<std::pair<std::string, std::vector<const Node*>>> Sections(const Node& main) {
  std::vector<std::pair<std::string, std::vector<const Node*>>> out;
  for (const Node* n : main.Elements()) {
    if (n->tag == "h2") {
      out.emplace_back(n->Text(), std::vector<const Node*>{});
    } else if (!out.empty()) {
      // Elements before the first h2 belong to no section and are skipped. What follows the last
      // heading all goes to the last section, the footer included, so "Not checked" holds more
      // than its list.
      out.back().second.push_back(n);
    }
  }
  return out;
}

const Node* MainOf(const Document& d) {
  auto mains = d.root.ByTag("main");
  // Checks that there is exactly one main element without leaving the function. Callers must test
  // the result for nullptr before they use it.
  EXPECT_EQ(mains.size(), 1u);
  return mains.empty() ? nullptr : mains[0];
}

// ---- Tests ----------------------------------------------------------------

TEST(EscapeHtml, Table) {
  // The five HTML-special characters and "+" become entities, while the slash, equals sign,
  // semicolon and backtick stay. Valid sequences of two, three and four bytes pass unchanged. In
  // the last row \xFF can never occur in UTF-8 and \xC3 lacks its second byte, so each becomes one
  // U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"&", "&amp;"},
      {"<", "&lt;"},
      {">", "&gt;"},
      {"\"", "&#34;"},
      {"'", "&#39;"},
      {"+", "&#43;"},
      {kNul, "\xEF\xBF\xBD"},
      {"a/b=c;d`e", "a/b=c;d`e"},
      {"\xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80"},
      {"bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(EscapeHtml(in), out) << in;
}

TEST(ReportHtml, FrameAndPolicy) {
  REQUIRE_PYTHON();
  const std::string html = Render(Empty());
  const Document d = Parsed(html);
  EXPECT_EQ(d.doctype, "DOCTYPE html");
  const auto htmls = d.root.ByTag("html");
  // Has to be fatal, because the next line indexes the list.
  ASSERT_EQ(htmls.size(), 1u);
  EXPECT_EQ(*htmls[0]->Attr("lang"), "en");
  std::vector<std::vector<std::pair<std::string, std::string>>> metas;
  for (const Node* m : d.root.ByTag("meta"))
    metas.push_back(m->attrs);
  // Compares the complete list, so an additional meta element, another order or an extra attribute
  // fails the test. The policy forbids loading anything and allows inline style only, which the
  // report's own style element needs.
  EXPECT_EQ(metas, (std::vector<std::vector<std::pair<std::string, std::string>>>{
                       {{"charset", "utf-8"}},
                       {{"name", "viewport"}, {"content", "width=device-width, initial-scale=1"}},
                       {{"http-equiv", "Content-Security-Policy"},
                        {"content", "default-src 'none'; style-src 'unsafe-inline'"}},
                   }));
  ASSERT_EQ(d.root.ByTag("title").size(), 1u);
  EXPECT_EQ(d.root.ByTag("title")[0]->Text(), "Olvanta report");
  // One inline style sheet; nothing is loaded or run.
  EXPECT_EQ(d.root.ByTag("style").size(), 1u);
  for (const char* tag : {"script", "link", "img", "iframe", "object", "base", "form"})
    EXPECT_TRUE(d.root.ByTag(tag).empty()) << tag;
  // Both colour schemes.
  const std::string css = d.root.ByTag("style")[0]->Text();
  EXPECT_NE(css.find("@media (prefers-color-scheme:dark)"), std::string::npos);
  for (const char* colour : {"#f6f7f9", "#0d131d", "#b42318", "#f97066", "#067647", "#47cd89"})
    EXPECT_NE(css.find(colour), std::string::npos) << colour;
  EXPECT_NE(html.find("max-width:1000px"), std::string::npos);
  // Checked on the raw text, since the parsed tree does not show line breaks around the frame.
  // "<!DOCTYPE html>" and its newline are 16 characters, "</html>" and its newline are 8.
  EXPECT_EQ(html.substr(0, 16), "<!DOCTYPE html>\n");
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

// Hostile texts everywhere: the parser sees them as text, no element or
// attribute comes from them, "+" is written as &#43; and NUL as U+FFFD.
TEST(ReportHtml, HostileNamesStayText) {
  REQUIRE_PYTHON();
  const std::string html = Render(Hostile());
  EXPECT_EQ(html.find('\0'), std::string::npos);
  // The raw "+" must be gone from the output, and the next line shows that the text around it is
  // still there, so the character was escaped and not dropped.
  EXPECT_EQ(html.find("a+b"), std::string::npos);
  EXPECT_NE(html.find("a&#43;b"), std::string::npos);
  EXPECT_NE(html.find("R&amp;D &lt;Lab&gt; &#34;q&#34;"), std::string::npos);
  EXPECT_NE(html.find("alert(&#39;x&#39;)"), std::string::npos);

  const Document d = Parsed(html);
  for (const char* tag : {"script", "img", "lab"})
    EXPECT_TRUE(d.root.ByTag(tag).empty()) << tag;
  d.root.Walk([](const Node& n) {
    for (const auto& [k, v] : n.attrs) {
      // rfind with position 0 looks only at the start of the name, so the result is 0 exactly for
      // names that begin with "on". "content" gives npos and passes.
      EXPECT_NE(k.rfind("on", 0), 0u) << "event attribute " << k;
      EXPECT_EQ(k == "src" || k == "href", false) << k;
    }
  });
  // The texts round-trip exactly.
  const Node* main = MainOf(d);
  ASSERT_NE(main, nullptr);
  const auto verdict = main->FindAll([](const Node& n) { return n.Class() == "verdict error"; });
  ASSERT_EQ(verdict.size(), 1u);
  EXPECT_EQ(verdict[0]->Text(), "Problems: " + kHostileText);
  // The strong element must be the only one in the verdict. A tag inside the hostile text that got
  // through as markup would add another.
  ASSERT_EQ(verdict[0]->Elements().size(), 1u);
  EXPECT_EQ(verdict[0]->Elements()[0]->tag, "strong");
  const auto h3 = main->ByTag("h3");
  ASSERT_EQ(h3.size(), 3u);  // one chain, two certificates
  EXPECT_EQ(h3[0]->Text(), kHostileText);
  EXPECT_EQ(h3[1]->Text(), kHostileText + " · End entity");
  EXPECT_EQ(h3[2]->Text(), "Old CA · Root CA");
}

TEST(ReportHtml, SectionsInOrder) {
  REQUIRE_PYTHON();
  const Analysis a = Hostile();
  const Document d = Parsed(Render(a));
  const Node* main = MainOf(d);
  ASSERT_NE(main, nullptr);
  const auto top = main->Elements();
  ASSERT_GE(top.size(), 3u);
  EXPECT_EQ(top[0]->tag, "h1");
  EXPECT_EQ(top[0]->Text(), "Olvanta report");
  EXPECT_EQ(top[1]->Class(), "muted");
  EXPECT_EQ(
      top[1]->Text(),
      "Generated 2025-03-07 09:05 UTC by Olvanta 1.0.1 · \xE2\x80\x9C"
      "Expires soon\xE2\x80\x9D threshold: 30 days · Offline inspection of the files listed below");
  EXPECT_EQ(top[2]->Class(), "card");
  ASSERT_EQ(top[2]->Elements().size(), 2u);
  EXPECT_EQ(top[2]->Elements()[1]->Class(), "muted");
  EXPECT_EQ(top[2]->Elements()[1]->Text(), "2 error(s) · 1 warning(s) · 0 note(s) · 1 passed");
  EXPECT_EQ(top.back()->tag, "footer");
  EXPECT_EQ(top.back()->Class(), "muted");
  EXPECT_EQ(top.back()->Text(), "Olvanta · KESTIVAR · " + std::string(ProductUrl()));

  const auto sections = Sections(*main);
  std::vector<std::string> names;
  for (const auto& s : sections)
    names.push_back(s.first);
  EXPECT_EQ(names, (std::vector<std::string>{"Files", "Findings", "Chains", "Certificates",
                                             "Private keys", "Not checked"}));
  ASSERT_EQ(sections.size(), 6u);

  // Files: name as row head; format line or "Not inspected", then notes.
  const auto fileRows = sections[0].second.at(0)->ByTag("tr");
  ASSERT_EQ(fileRows.size(), 2u);
  EXPECT_EQ(fileRows[0]->ByTag("th").at(0)->Text(), kHostileText + ".pem");
  EXPECT_EQ(fileRows[0]->ByTag("td").at(0)->Text(),
            "PEM · 2 certificate(s) · 1 private key(s)note " + kHostileText);
  const Node* locked = fileRows[1]->ByTag("td").at(0);
  // Uses `children` instead of Elements() because the first item is a text node, which Elements()
  // would leave out.
  ASSERT_EQ(locked->children.size(), 3u);
  EXPECT_EQ(locked->children[0].text, "Not inspected");
  EXPECT_EQ(locked->children[1].tag, "br");
  EXPECT_EQ(locked->children[2].Class(), "muted");
  EXPECT_EQ(locked->children[2].Text(),
            "Not inspected: Enter the PFX password to inspect this file.");

  // Findings: one card each, tag in the severity's tone and capitals.
  const auto& findings = sections[1].second;
  // The counts must agree before the loop, which uses one index for both the cards and the
  // findings.
  ASSERT_EQ(findings.size(), a.findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const auto parts = findings[i]->Elements();
    ASSERT_EQ(parts.size(), 3u);
    std::string sev(a.findings[i].severity.Text()), upper = sev;
    // The cast to unsigned char is required: toupper has undefined behaviour for negative values
    // other than EOF, and plain char may be signed.
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(parts[0]->Class(), "tag " + sev);
    EXPECT_EQ(parts[0]->Text(), upper);
    EXPECT_EQ(parts[1]->tag, "strong");
    EXPECT_EQ(parts[1]->Text(), Shown(a.findings[i].title));
    EXPECT_EQ(parts[2]->Class(), "muted");
    EXPECT_EQ(parts[2]->Text(), Shown(a.findings[i].detail));
  }

  // Chains: numbered links with muted role and raw validity, then summary.
  const auto& chains = sections[2].second;
  ASSERT_EQ(chains.size(), 1u);
  const auto links = chains[0]->ByTag("li");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(chains[0]->ByTag("ol").size(), 1u);
  EXPECT_EQ(links[1]->Text(), "Old CA · Root CA · expired");
  EXPECT_EQ(links[1]->ByTag("span").at(0)->Class(), "muted");
  EXPECT_EQ(chains[0]->Elements().back()->Text(), "Chain of " + kHostileText);

  // Certificates: the rows in order, optional ones only when present.
  const auto& certs = sections[3].second;
  ASSERT_EQ(certs.size(), 2u);
  // Reads a certificate card as pairs of row heading and cell text, so one comparison covers
  // order, content and the absence of rows that should be left out.
  auto rowsOf = [](const Node* card) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Node* tr : card->ByTag("tr"))
      rows.emplace_back(tr->ByTag("th").at(0)->Text(), tr->ByTag("td").at(0)->Text());
    return rows;
  };
  EXPECT_EQ(rowsOf(certs[0]), (std::vector<std::pair<std::string, std::string>>{
                                  {"Subject", "CN=" + kHostileText + ",O=Olvanta"},
                                  {"Issuer", "CN=Issuer"},
                                  {"Valid from", "2025-01-01 00:00 UTC"},
                                  {"Valid until", "2025-03-19 09:05 UTC (expiring-soon, 12 days)"},
                                  {"DNS names", "a.example, b+c.example"},
                                  {"IP addresses", "192.0.2.1"},
                                  {"Public key", "ECDSA P-256 (256-bit)"},
                                  {"Signature algorithm", "ECDSA-SHA256"},
                                  {"Extended key usage", "Server authentication"},
                                  {"Serial number", "10:01"},
                                  {"SHA-1", "01:02"},
                                  {"SHA-256", "03:04"},
                                  {"Found in", "a.pem, b.pfx"},
                              }));
  EXPECT_EQ(rowsOf(certs[1]), (std::vector<std::pair<std::string, std::string>>{
                                  {"Subject", "CN=Old CA,O=Olvanta"},
                                  {"Issuer", "CN=Issuer"},
                                  {"Valid from", "2025-01-01 00:00 UTC"},
                                  {"Valid until", "2025-03-04 09:05 UTC (expired, -3 days)"},
                                  {"Email addresses", "ca@example.test"},
                                  {"URIs", "https://example.test/ca"},
                                  {"Public key", "ECDSA P-256 (256-bit)"},
                                  {"Signature algorithm", "ECDSA-SHA256"},
                                  {"Key usage", "Certificate signing, CRL signing"},
                                  {"Serial number", "10:01"},
                                  {"SHA-1", "01:02"},
                                  {"SHA-256", "03:04"},
                                  {"Found in", "a.pem, b.pfx"},
                              }));
  // The days in the validity tone; fixed-width cells.
  const std::pair<const Node*, std::string> tones[] = {{certs[0], "warning"}, {certs[1], "error"}};
  for (const auto& [card, tone] : tones) {
    // The remaining days stand in a span whose text starts with "(", such as "(expiring-soon, 12
    // days)". That sets it apart from any other span on the card.
    const auto spans =
        card->FindAll([](const Node& n) { return n.tag == "span" && n.Text().rfind("(", 0) == 0; });
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0]->Class(), tone);
    const auto mono = card->FindAll([](const Node& n) { return n.Class() == "mono"; });
    ASSERT_EQ(mono.size(), 3u);
    EXPECT_EQ(mono[0]->Text(), "10:01");
  }
  // Key identifiers and the other fields are not in the report.
  EXPECT_EQ(main->Text().find("AA:BB"), std::string::npos);
  EXPECT_EQ(main->Text().find("CC:DD"), std::string::npos);

  // Private keys.
  const auto& keys = sections[4].second;
  ASSERT_EQ(keys.size(), 1u);
  const auto keyRows = keys[0]->ByTag("tr");
  ASSERT_EQ(keyRows.size(), 3u);
  EXPECT_EQ(keyRows[0]->ByTag("th").at(0)->Text(), "ECDSA P-256 (256-bit)");
  // The key stores only the certificate's identifier; the report has to look it up and show the
  // subject name in its place.
  EXPECT_EQ(keyRows[0]->ByTag("td").at(0)->Text(), "From a.key · matches " + kHostileText);
  EXPECT_EQ(keyRows[0]->ByTag("span").at(0)->Class(), "ok");
  EXPECT_EQ(keyRows[1]->ByTag("td").at(0)->Text(),
            "From " + kHostileText + ".key · matches no provided certificate");
  EXPECT_EQ(keyRows[1]->ByTag("span").at(0)->Class(), "error");
  // A certificate identifier that names no certificate: nothing after "matches ".
  EXPECT_EQ(keyRows[2]->ByTag("td").at(0)->Text(), "From c.key · matches ");
  const auto keyNote = keys[0]->Elements().back();
  EXPECT_EQ(keyNote->Class(), "muted");
  EXPECT_EQ(keyNote->Text(), "Key material is never included in reports.");

  // Limitations.
  const auto items = sections[5].second.at(0)->ByTag("li");
  ASSERT_EQ(items.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(items[i]->Text(), kLimitations[i]);
  EXPECT_EQ(sections[5].second.at(0)->ByTag("ul").size(), 1u);
}

// A PKCS#12 file's protection is one more muted line of its row; other rows
// are as before.
TEST(ReportHtml, ProtectionLineOfAPkcs12File) {
  Analysis a;
  a.tool = "Olvanta";
  a.files.push_back({"a.pem", Format::kPem, 1, 0, {}});
  Pkcs12Protection p;
  // The MAC uses SHA-256 and, as its second hash, SHA-1. The expected line names only the first,
  // followed by the 2048 iterations.
  p.mac = MacScheme{MacScheme::Kind::kHmac, crypto::Hash::kSha256, crypto::Hash::kSha1, 2048};
  p.keyBags = {
      PbeScheme{PbeScheme::Kind::kPbes2, crypto::Cipher::kAes256Cbc, crypto::Hash::kSha256, 2048}};
  // Copies the key bag's scheme, so `keyBags` must be filled first. With the same scheme for keys
  // and certificates, the expected line names the cipher once.
  p.certificates = p.keyBags.front();
  a.files.push_back({"b.pfx", Format::kPkcs12, 1, 1, {}, p});
  const std::string html = Render(a);
  // Matches raw text up to the end of the row. Because "</td></tr>" follows the key count
  // directly, a protection line in the PEM row would break the match.
  EXPECT_NE(
      html.find(
          "<tr><th><bdi>a<wbr>.pem</bdi></th><td>PEM \xC2\xB7 1 certificate(s) \xC2\xB7 0 private "
          "key(s)</td></tr>"),
      std::string::npos)
      << html;
  EXPECT_NE(html.find("1 private key(s)<br><span class=\"muted\">Protection: AES-256 \xC2\xB7 "
                      "SHA-256 MAC \xC2\xB7 2048 iterations</span></td></tr>"),
            std::string::npos)
      << html;
}

TEST(ReportHtml, EmptyAnalysis) {
  REQUIRE_PYTHON();
  const Document d = Parsed(Render(Empty()));
  const Node* main = MainOf(d);
  ASSERT_NE(main, nullptr);
  const auto sections = Sections(*main);
  std::vector<std::string> names;
  for (const auto& s : sections)
    names.push_back(s.first);
  // No "Private keys" section without keys.
  EXPECT_EQ(names, (std::vector<std::string>{"Files", "Findings", "Chains", "Certificates",
                                             "Not checked"}));
  ASSERT_EQ(sections.size(), 5u);
  // The Files section keeps its first element even without files, so at(0) is valid here; only the
  // rows are missing.
  EXPECT_TRUE(sections[0].second.at(0)->ByTag("tr").empty());
  EXPECT_TRUE(sections[1].second.empty());  // Findings: nothing under the heading
  ASSERT_EQ(sections[2].second.size(), 1u);
  EXPECT_EQ(sections[2].second[0]->Class(), "muted");
  EXPECT_EQ(sections[2].second[0]->Text(), "No certificates.");
  EXPECT_TRUE(sections[3].second.empty());
  const auto verdict = main->FindAll([](const Node& n) { return n.Class() == "verdict info"; });
  ASSERT_EQ(verdict.size(), 1u);
  EXPECT_EQ(verdict[0]->Text(), "Open certificate files to start.");
  // With an empty list of counts, all four figures are still printed, as zeros.
  EXPECT_NE(main->Text().find("0 error(s) · 0 warning(s) · 0 note(s) · 0 passed"),
            std::string::npos);
}

// The template's line breaks: sections apart by empty lines, one line per
// certificate row, an empty line for each omitted optional row.
TEST(ReportHtml, LineLayout) {
  const std::string html = Render(Hostile());
  std::vector<std::string> lines;
  std::istringstream in(html);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  // Zero doubles as "not found". That is unambiguous because the first line is the doctype, so no
  // table can start there.
  std::size_t table = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The comparison is with the whole line. The table of files carries a class attribute and does
    // not match, so the search stops at the first certificate's table.
    if (lines[i] == "<table>") {
      table = i;
      break;
    }
  }
  ASSERT_NE(table, 0u);
  // 16 rows; 6 are optional, and the first certificate lacks 3 of those.
  const std::vector<std::string> rows(lines.begin() + table + 1, lines.begin() + table + 17);
  EXPECT_EQ(lines[table + 17], "</table>");
  int empty = 0;
  for (const std::string& r : rows) {
    if (r.empty()) {
      ++empty;
    } else {
      EXPECT_EQ(r.rfind("<tr><th>", 0), 0u) << r;
      EXPECT_EQ(r.substr(r.size() - 10), "</td></tr>") << r;
    }
  }
  EXPECT_EQ(empty, 3);
  for (const char* heading :
       {"<h2>Files</h2>", "<h2>Findings</h2>", "<h2>Chains</h2>", "<h2>Certificates</h2>",
        "<h2>Private keys</h2>", "<h2>Not checked</h2>"}) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != heading)
      ++i;
    // Fatal, because the next line reads lines[i - 1]. The index is at least 1 there, since the
    // first line holds the doctype and no heading.
    ASSERT_LT(i, lines.size()) << heading;
    EXPECT_EQ(lines[i - 1], "") << heading;
  }
}

// A real analysis with a private key: neither report holds any of the key's
// bytes, in Base64 or in hex.
TEST(ReportHtml, NoKeyMaterialInEitherReport) {
  const std::string dir = "convert/rsa/";
  std::vector<Input> inputs;
  for (const char* f : {"leaf.pem", "inter.pem", "root.pem", "leaf.key"})
    inputs.push_back(LoadInput(TestData(dir + f)));
  // A fixed time keeps the result independent of the day on which the test runs.
  const Analysis a = Analyze(inputs, At(2026, 1, 1, 0, 0), 30);
  // Without a matched key in the analysis, the searches below would pass without showing anything.
  ASSERT_EQ(a.keys.size(), 1u);
  ASSERT_TRUE(a.keys[0].matched);
  auto html = ReportHTML(a);
  auto jsonReport = ReportJSON(a);
  ASSERT_TRUE(html.ok() && jsonReport.ok());
  const auto blocks = codec::FindPemBlocks(AsBytes(ReadFileText(TestData(dir + "leaf.pkcs8.pem"))));
  ASSERT_EQ(blocks.size(), 1u);
  const std::string keyText = ReadFileText(TestData(dir + "leaf.pkcs8.pem"));
  std::istringstream lines(keyText);
  std::string line;
  std::getline(lines, line);  // BEGIN
  for (int i = 0; i < 10 && std::getline(lines, line); ++i) {
    // The first 24 characters of a Base64 line stand for 18 key bytes. Using just a prefix also
    // finds key text that was wrapped at a different width.
    EXPECT_EQ(html->find(line.substr(0, 24)), std::string::npos);
    EXPECT_EQ(jsonReport->find(line.substr(0, 24)), std::string::npos);
  }
  // 16-byte pieces of the PKCS#8 DER, as hex in either case.
  const Bytes& der = blocks[0].data;
  // Takes samples at offsets 64, 161, 258 and so on. The condition keeps the full 16 bytes inside
  // the data, so subspan never reaches past the end.
  for (std::size_t at = 64; at + 16 <= der.size(); at += 97) {
    const std::string lower = HexLower(ByteView(der).subspan(at, 16));
    const std::string colon = HexColon(ByteView(der).subspan(at, 8));
    for (const std::string* report : {&*html, &*jsonReport}) {
      EXPECT_EQ(report->find(lower), std::string::npos);
      EXPECT_EQ(report->find(colon), std::string::npos);
    }
  }
  // The counterpart to the searches above: the key's row really is in the report, with the name of
  // the matching certificate.
  EXPECT_NE(html->find("matches <bdi>rsa.example.test</bdi>"), std::string::npos);
}

// HTML admits no control character but white space: the others are shown
// as visible symbols, C1 controls and invalid bytes as U+FFFD.
TEST(EscapeHtml, ControlCharacters) {
  // A control character below 0x20 becomes U+2400 plus its code, so 0x1B gives U+241B, and 0x7F
  // gives U+2421. Tab, line feed, form feed and carriage return stay. Some literals are split
  // because a hex escape takes in every hex digit that follows: "\x07b" would be read as one
  // escape.
  const std::pair<std::string, std::string> cases[] = {
      {"a\x1b]52;c;aGk=\x07"
       "b",
       "a\xE2\x90\x9B]52;c;aGk=\xE2\x90\x87"
       "b"},  // OSC 52
      {"\x01\x1f", "\xE2\x90\x81\xE2\x90\x9F"},
      {"\x7f", "\xE2\x90\xA1"},
      {"\xC2\x9B"
       "2J",
       "\xEF\xBF\xBD"
       "2J"},                    // C1 CSI
      {"\xC2\xA0", "\xC2\xA0"},  // no-break space is text
      {"t\tl\nf\fr\r", "t\tl\nf\fr\r"},
  };
  // PrintToString writes control characters as escapes, so a failure message does not send them
  // raw to the terminal.
  for (const auto& [in, out] : cases)
    EXPECT_EQ(EscapeHtml(in), out) << ::testing::PrintToString(in);
}

// Every inserted name is isolated: a right-to-left override in one cannot
// reorder the text after it. File names may wrap before their dots.
TEST(ReportHtml, NamesAreIsolatedAndFileNamesWrapAtDots) {
  REQUIRE_PYTHON();
  const std::string rlo = "\xE2\x80\xAE";
  Analysis a = Hostile();
  a.files[0].name = "invoice" + rlo + "gpj.pem";
  a.certificates[0].subjectName = "evil" + rlo + "moc.example";
  // Must come after the subject name is changed, because it copies the new value. The chain's
  // heading and its first link then show the same name.
  a.chains[0].name = a.certificates[0].subjectName;
  // (the chain's first link is certificates[0], renamed above)
  a.keys[1].source = "k" + rlo + "yek.key";
  const std::string html = Render(a);
  // Every occurrence of the override stands inside a <bdi> opened after the
  // last </bdi> before it and closed before any other markup.
  for (std::size_t at = html.find(rlo); at != std::string::npos; at = html.find(rlo, at + 1)) {
    const std::size_t open = html.rfind("<bdi>", at), close = html.find("</bdi>", at);
    ASSERT_NE(open, std::string::npos) << at;
    ASSERT_NE(close, std::string::npos) << at;
    // If a closing tag lies between the last opening tag and the override, the override is outside
    // that element. Requiring closedBefore < open rules this out.
    const std::size_t closedBefore = html.rfind("</bdi>", at);
    EXPECT_TRUE(closedBefore == std::string::npos || closedBefore < open) << at;
    // The 5 is the length of "<bdi>". Searching for "</" instead of "<" leaves room for the wbr
    // that a file name may contain.
    const std::string inside = html.substr(open + 5, close - open - 5);
    EXPECT_EQ(inside.find("</"), std::string::npos) << inside;
  }
  // Also proves that the override reaches the output unchanged, since the loop above would pass
  // without a single occurrence.
  EXPECT_NE(html.find("<th><bdi>invoice" + rlo + "gpj<wbr>.pem</bdi></th>"), std::string::npos);
  EXPECT_NE(html.find("<table class=\"files\">"), std::string::npos);
  EXPECT_NE(html.find(".files th{width:45%;overflow-wrap:break-word}"), std::string::npos);
  // The text a reader sees is unchanged.
  const Document d = Parsed(html);
  const Node* main = MainOf(d);
  ASSERT_NE(main, nullptr);
  const auto sections = Sections(*main);
  ASSERT_FALSE(sections.empty());
  // The wbr element holds no text, so the heading read back equals the file name exactly.
  EXPECT_EQ(sections[0].second.at(0)->ByTag("th").at(0)->Text(), a.files[0].name);
  EXPECT_EQ(main->ByTag("h3").at(0)->Text(), a.chains[0].name);
}

// The streamed report is the same document, handed on in bounded pieces.
TEST(ReportHtml, StreamedInPiecesIsTheSameDocument) {
  Analysis a = Hostile();
  // Alternates between the two original certificates, giving 402 in all and a report large enough
  // to need several pieces. Passing push_back an element of the same vector is allowed: the
  // standard requires it to work even when the storage is reallocated.
  for (int i = 0; i < 400; ++i)
    a.certificates.push_back(a.certificates[i % 2]);
  const std::string whole = Render(a);
  std::string streamed;
  std::size_t pieces = 0, largest = 0;
  ASSERT_TRUE(StreamReportHTML(a, [&](std::string_view p) {
                // Appends each piece during the call, so nothing depends on the view staying valid
                // afterwards.
                streamed.append(p);
                ++pieces;
                largest = std::max(largest, p.size());
              }).ok());
  EXPECT_EQ(streamed, whole);
  // More than two pieces shows that the report is not collected and handed over in one go. The
  // next line limits each piece to less than 81920 bytes.
  EXPECT_GT(pieces, 2u);
  EXPECT_LT(largest, 80u * 1024);
}

}  // namespace
}  // namespace olvanta::certs
