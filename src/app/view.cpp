#include "app/view.h"

#include "certs/json/json.h"
#include "certs/report/protection.h"
#include "certs/report/report_json.h"

namespace olvanta::app {

std::string ToJson(const View& view) {
  json::Writer w(json::Style::kCompact);
  w.BeginObject();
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
  if (!certs::WriteAnalysis(w, view.analysis).ok()) w.Null();
  w.Key("expiringSoonDays");
  w.Int(view.expiringSoonDays);
  w.Key("rejected");
  w.BeginArray();
  for (const std::string& r : view.rejected)
    w.String(r);
  w.EndArray();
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
