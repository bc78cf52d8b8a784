/*
 * Writes the workspace view and the save result as compact JSON text. The string form of a view
 * only opens and closes the outer object around WriteViewMembers, so a caller with its own open
 * object can embed the same members.
 */
#include "app/view.h"

#include <limits>

#include "certs/json/json.h"
#include "certs/report/protection.h"
#include "certs/report/report_json.h"

namespace olvanta::app {

bool WriteViewMembers(json::Writer& w, const View& view, std::size_t listLimit) {
  w.Key("files");
  w.BeginArray();
  for (const FileView& f : view.files) {
    w.BeginObject();
    w.Key("id");
    w.String(f.id);
    w.Key("name");
    w.String(f.name);
    w.Key("state");
    w.String(f.state.Text());
    w.Key("error");
    w.String(f.error);
    w.Key("format");
    w.String(f.format.Text());
    w.Key("certificates");
    w.Int(f.certificates);
    w.Key("keys");
    w.Int(f.keys);
    // A file without protection gets no such member at all, not a null one.
    if (f.protection) {
      w.Key("protection");
      certs::WriteProtection(w, *f.protection);
    }
    w.EndObject();
  }
  w.EndArray();
  w.Key("analysis");
  // Writing fails only for times beyond the year 9999, which no
  // certificate or clock here produces; the page then shows no analysis.
  const bool written = certs::WriteAnalysis(w, view.analysis, listLimit).ok();
  // The key is already written and needs a value. The members after it still follow; the return
  // value tells the caller.
  if (!written) w.Null();
  w.Key("expiringSoonDays");
  w.Int(view.expiringSoonDays);
  w.Key("rejected");
  w.BeginArray();
  for (const std::string& r : view.rejected)
    w.String(r);
  w.EndArray();
  return written;
}

std::string ToJson(const View& view) {
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
  // The largest size cuts no list.
  WriteViewMembers(w, view, std::numeric_limits<std::size_t>::max());
  w.EndObject();
  return w.Take();
}

std::string ToJson(const SaveResult& result) {
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
  w.Key("cancelled");
  w.Bool(result.cancelled);
  w.Key("filename");
  w.String(result.filename);
  w.EndObject();
  return w.Take();
}

}  // namespace olvanta::app
