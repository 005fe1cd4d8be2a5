/*
 * Builds the deployment settings by layering sources, and keeps one shared copy for the program.
 * Load starts from the compiled defaults, then feeds the file's lines and the environment through
 * Set, so a later source overrides an earlier one. Bad input does not stop loading: it adds a
 * problem text and leaves the former value in place. Current loads on first use and logs the
 * problems, while Install swaps the copy; both hold the same mutex. ConnectTarget later reads the
 * redirect entries that Set has checked.
 */
#include "core/utils/service_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <mutex>
#include <sstream>

#include "core/utils/log.h"

#ifndef BRIXO_DEFAULT_SERVICE_DOMAIN
#define BRIXO_DEFAULT_SERVICE_DOMAIN "brixo.example"
#endif
#ifndef BRIXO_DEFAULT_BOX_HOST
#define BRIXO_DEFAULT_BOX_HOST "box.brixo.example"
#endif
#ifndef BRIXO_DEFAULT_SUPPORT_EMAIL
#define BRIXO_DEFAULT_SUPPORT_EMAIL "support@brixo.example"
#endif
#ifndef BRIXO_DEFAULT_OBJECT_STORAGE_URL
#define BRIXO_DEFAULT_OBJECT_STORAGE_URL "https://static.brixo.example"
#endif

namespace brixo {
namespace {

// The keys looked up in the environment. Set compares against the same names, so a new key has to
// be added in both places; one missing here could be set from the file but not by a variable.
constexpr const char* kKeys[] = {"service_domain", "box_host",   "support_email",
                                 "app_key",        "app_secret", "signature_positions",
                                 "ca_file",        "connect_to", "object_storage_url",
                                 "audio_source",   "audio_sink", "chat_time_scale"};

// Guards the pointer in CurrentSlot, which Current and Install read or replace.
std::mutex g_current_mutex;

std::shared_ptr<const ServiceConfig>& CurrentSlot() {
  static std::shared_ptr<const ServiceConfig> current;
  return current;
}

// For blank text the forward search stops at the end and the backward one at the beginning, so
// begin < end fails and the result is empty.
std::string Trim(const std::string& text) {
  const auto not_space = [](unsigned char c) { return !std::isspace(c); };
  const auto begin = std::find_if(text.begin(), text.end(), not_space);
  const auto end = std::find_if(text.rbegin(), text.rend(), not_space).base();
  return begin < end ? std::string(begin, end) : std::string();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(Trim(part));
  // getline yields no empty part after a final separator, so it is added here: "1,2," gives three
  // parts and is not mistaken for two. Empty text gives none.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Takes digits alone, without sign or spaces. Five digits at most keep atoi from overflowing, and
// `out` is untouched on failure.
bool ParseNumber(const std::string& text, int low, int high, int* out) {
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  const int number = std::atoi(text.c_str());
  if (number < low || number > high) return false;
  *out = number;
  return true;
}

std::optional<ServiceConfig::Positions> ParsePositions(const std::string& text) {
  const std::vector<std::string> parts = Split(text, ',');
  ServiceConfig::Positions positions{};
  // Too few or too many numbers refuse the whole value.
  if (parts.size() != positions.size()) return std::nullopt;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!ParseNumber(parts[i], 0, 31, &positions[i])) return std::nullopt;
  }
  return positions;
}

// "HOST:PORT:ADDRESS:PORT"; a bracketed IPv6 address keeps its colons.
std::optional<std::array<std::string, 4>> SplitConnectEntry(const std::string& entry) {
  // "a.example:443:[::1]:8443" gives "a.example", "443", "[::1]" and "8443": the colons inside the
  // brackets do not split, and the brackets stay in the field.
  std::array<std::string, 4> fields;
  size_t field = 0;
  bool in_brackets = false;
  for (const char c : entry) {
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
    if (c == ':' && !in_brackets) {
      // A fourth separating colon would start a fifth field, past the end of the array.
      if (++field == fields.size()) return std::nullopt;
      continue;
    }
    fields[field] += c;
  }
  if (field != fields.size() - 1) return std::nullopt;
  return fields;
}

// An empty port field matches every port.
bool PortMatches(const std::string& field, int port) {
  int number = 0;
  return field.empty() || (ParseNumber(field, 1, 65535, &number) && number == port);
}

// Checks the shape and the ports; an empty port is allowed, and the host and address are not
// examined.
bool ValidConnectEntry(const std::string& entry) {
  const auto fields = SplitConnectEntry(entry);
  int port = 0;
  return fields && ((*fields)[1].empty() || ParseNumber((*fields)[1], 1, 65535, &port)) &&
         ((*fields)[3].empty() || ParseNumber((*fields)[3], 1, 65535, &port));
}

std::string StripBrackets(const std::string& address) {
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    return address.substr(1, address.size() - 2);
  }
  return address;
}

// A finite number above 0 and at most 1, the whole text, read the same
// whatever the user's locale.
std::optional<double> ParseTimeScale(const std::string& text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::istringstream stream(text);
  stream.imbue(std::locale::classic());
  double scale = 0;
  // noskipws makes a leading space fail, and the peek after it refuses trailing text such as
  // "0.5x".
  stream >> std::noskipws >> scale;
  if (stream.fail() || stream.peek() != std::char_traits<char>::eof() || !std::isfinite(scale) ||
      scale <= 0 || scale > 1) {
    return std::nullopt;
  }
  return scale;
}

}  // namespace

ServiceConfig::ServiceConfig()
    : service_domain_(BRIXO_DEFAULT_SERVICE_DOMAIN),
      box_host_(BRIXO_DEFAULT_BOX_HOST),
      support_email_(BRIXO_DEFAULT_SUPPORT_EMAIL),
      object_storage_url_(BRIXO_DEFAULT_OBJECT_STORAGE_URL) {}

// The lock is held while loading, so threads racing for the first use load once. Callers get a
// shared pointer and keep their snapshot even if Install replaces the settings meanwhile.
std::shared_ptr<const ServiceConfig> ServiceConfig::Current() {
  std::lock_guard lock(g_current_mutex);
  if (!CurrentSlot()) {
    auto loaded = std::make_shared<const ServiceConfig>(
        Load(DefaultFilePath(), [](const char* name) { return std::getenv(name); }));
    // The problem text can hold a key name taken from the file, so it is passed as an argument and
    // not as the format.
    for (const std::string& problem : loaded->problems()) log_warning("%s", problem.c_str());
    CurrentSlot() = std::move(loaded);
  }
  return CurrentSlot();
}

// Installing null empties the slot, so the next Current loads the default places again.
void ServiceConfig::Install(std::shared_ptr<const ServiceConfig> config) {
  std::lock_guard lock(g_current_mutex);
  CurrentSlot() = std::move(config);
}

std::string ServiceConfig::DefaultFilePath() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks, and
  // ~/.config is used.
  if (config_home != nullptr && config_home[0] == '/') {
    base = config_home;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr ? home : "") + "/.config";
  }
  return base + "/Brixo/service.conf";
}

ServiceConfig ServiceConfig::Load(const std::string& file_path, const EnvLookup& env) {
  ServiceConfig config;
  config.ReadFile(file_path);
  config.ReadEnvironment(env);
  // Runs last because either source may supply a required key.
  config.NoteMissingRequiredKeys();
  return config;
}

void ServiceConfig::ReadFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) return;
  std::string line;
  // Blank and comment lines are counted too, so the origin names the line an editor shows.
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::string origin = path + ":" + std::to_string(number);
    // The first '=' splits the line, so a value may contain more of them: "app_key = a=b" sets
    // "a=b".
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
      problems_.push_back(origin + ": line has no '='");
      continue;
    }
    Set(Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1)), origin);
  }
}

void ServiceConfig::ReadEnvironment(const EnvLookup& env) {
  for (const char* key : kKeys) {
    std::string name = "BRIXO_";
    for (const char* c = key; *c != '\0'; ++c) {
      // "app_key" is looked up as BRIXO_APP_KEY.
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
    // A variable that is set but empty still overrides a text key. Unlike file values, this one is
    // not trimmed before Set.
    if (const char* value = env(name.c_str())) Set(key, value, name);
  }
}

void ServiceConfig::NoteMissingRequiredKeys() {
  if (app_key_.empty()) problems_.push_back("app_key is not set");
  if (app_secret_.empty()) problems_.push_back("app_secret is not set");
  if (!signature_positions_) problems_.push_back("signature_positions is not set");
}

bool ServiceConfig::Set(const std::string& key, const std::string& value,
                        const std::string& origin) {
  // Text keys take any value unchecked, the empty one included; the keys further down are parsed
  // first.
  std::string* text_field = nullptr;
  if (key == "service_domain") text_field = &service_domain_;
  if (key == "box_host") text_field = &box_host_;
  if (key == "support_email") text_field = &support_email_;
  if (key == "app_key") text_field = &app_key_;
  if (key == "app_secret") text_field = &app_secret_;
  if (key == "ca_file") text_field = &ca_file_;
  if (key == "object_storage_url") text_field = &object_storage_url_;
  if (key == "audio_source") text_field = &audio_source_;
  if (key == "audio_sink") text_field = &audio_sink_;
  if (text_field != nullptr) {
    *text_field = value;
    return true;
  }
  if (key == "signature_positions") {
    const auto positions = ParsePositions(value);
    if (!positions) {
      // Problem texts are logged, so they name the origin and key but not the value.
      problems_.push_back(origin + ": signature_positions needs 8 numbers from 0 to 31");
      return false;
    }
    signature_positions_ = positions;
    return true;
  }
  if (key == "chat_time_scale") {
    const auto scale = ParseTimeScale(value);
    if (!scale) {
      problems_.push_back(origin + ": chat_time_scale needs a number above 0 and at most 1");
      return false;
    }
    chat_time_scale_ = *scale;
    return true;
  }
  if (key == "connect_to") {
    // Entries are gathered aside and replace the old list once all have passed, so one bad entry
    // changes nothing. An empty value clears the list.
    std::vector<std::string> entries;
    for (const std::string& entry : Split(value, ',')) {
      if (!ValidConnectEntry(entry)) {
        problems_.push_back(origin + ": connect_to needs HOST:PORT:ADDRESS:PORT entries");
        return false;
      }
      entries.push_back(entry);
    }
    connect_to_ = std::move(entries);
    return true;
  }
  problems_.push_back(origin + ": unknown key '" + key + "'");
  return false;
}

std::optional<ServiceConfig::Endpoint> ServiceConfig::ConnectTarget(const std::string& host,
                                                                    int port) const {
  for (const std::string& entry : connect_to_) {
    const auto fields = SplitConnectEntry(entry);
    if (!fields) continue;
    const auto& [from_host, from_port, to_address, to_port] = *fields;
    // `host` is compared without brackets and with case, so an IPv6 host must be passed bare.
    if (!from_host.empty() && StripBrackets(from_host) != host) continue;
    if (!PortMatches(from_port, port)) continue;
    Endpoint target{to_address.empty() ? host : StripBrackets(to_address), port};
    if (!to_port.empty()) ParseNumber(to_port, 1, 65535, &target.port);
    return target;
  }
  return std::nullopt;
}

}  // namespace brixo
