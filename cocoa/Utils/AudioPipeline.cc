/*
 * Runs a GStreamer pipeline built from a text description and reports its level readings and its
 * end on the main queue. Create initialises GStreamer, parses the text, fills in the file path and
 * hands the pipeline to a new object, whose own thread sits in ReadBus. That thread turns bus
 * messages into main-queue tasks, which reach the callbacks through a weak pointer. The destructor
 * stops the thread with a private message before it releases the bus and pipeline.
 */
#include "cocoa/Utils/AudioPipeline.h"

#include <gst/gst.h>

#include <mutex>

#include "core/utils/log.h"
#include "core/utils/main_queue.h"

namespace brixoios {
namespace {

constexpr char kQuitMessage[] = "brixo-bus-quit";

// The first caller does the work and concurrent callers wait in call_once, so `ready` is settled
// before it is read. A failure is kept: later calls return false without another try.
bool InitGStreamer() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    GError* error = nullptr;
    ready = gst_init_check(nullptr, nullptr, &error);
    if (error != nullptr) {
      brixo::log_error("GStreamer: %s", error->message);
      g_error_free(error);
    }
  });
  return ready;
}

bool IsQuit(GstMessage* message) {
  const GstStructure* structure = gst_message_get_structure(message);
  return structure != nullptr && gst_structure_has_name(structure, kQuitMessage);
}

// The "rms" field is a GValueArray, which GStreamer 1.x still uses here.
bool ReadLevel(GstMessage* message, double* rms_db, double* end_seconds) {
  // The structure belongs to the message, so the readings are copied out as doubles before ReadBus
  // drops its reference.
  const GstStructure* structure = gst_message_get_structure(message);
  if (structure == nullptr || !gst_structure_has_name(structure, "level")) return false;
  const GValue* rms = gst_structure_get_value(structure, "rms");
  GstClockTime end_time = 0;
  if (rms == nullptr || !gst_structure_get_clock_time(structure, "endtime", &end_time)) {
    return false;
  }
  // GLib marks GValueArray as deprecated; the macros silence the warnings for these lines alone.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const auto* channels = static_cast<const GValueArray*>(g_value_get_boxed(rms));
  if (channels == nullptr || channels->n_values == 0) return false;
  *rms_db = g_value_get_double(g_value_array_get_nth(const_cast<GValueArray*>(channels), 0));
  G_GNUC_END_IGNORE_DEPRECATIONS
  *end_seconds = static_cast<double>(end_time) / GST_SECOND;
  return true;
}

void LogError(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  brixo::log_error("Audio pipeline: %s", error != nullptr ? error->message : "unknown error");
  if (error != nullptr) g_error_free(error);
}

}  // namespace

std::unique_ptr<AudioPipeline> AudioPipeline::Create(const std::string& description,
                                                     const std::string& path, Events events) {
  if (!InitGStreamer()) return nullptr;
  GError* error = nullptr;
  // Without the fatal flag the parser may return a partly built pipeline when an element is
  // missing.
  GstElement* pipeline =
      gst_parse_launch_full(description.c_str(), nullptr, GST_PARSE_FLAG_FATAL_ERRORS, &error);
  if (error != nullptr) {
    brixo::log_error("Audio pipeline: %s", error->message);
    g_error_free(error);
    if (pipeline != nullptr) gst_object_unref(pipeline);
    return nullptr;
  }
  // A description of a single element parses to that element and not to a bin, so it is refused
  // here as well.
  GstElement* file =
      GST_IS_BIN(pipeline) ? gst_bin_get_by_name(GST_BIN(pipeline), "file") : nullptr;
  if (file == nullptr) {
    gst_object_unref(pipeline);
    return nullptr;
  }
  // Setting the path as a property keeps spaces, quotes and "!" in it away from the gst-launch
  // parser.
  g_object_set(file, "location", path.c_str(), nullptr);
  // The lookup returned a reference of its own; the pipeline still holds the element.
  gst_object_unref(file);
  return std::unique_ptr<AudioPipeline>(new AudioPipeline(pipeline, std::move(events)));
}

AudioPipeline::AudioPipeline(GstElement* pipeline, Events events)
    : pipeline_(pipeline),
      bus_(gst_element_get_bus(pipeline)),
      events_(std::make_shared<const Events>(std::move(events))) {
  // Started in the body, once bus_ and events_ are set, because the new thread uses bus_ at once.
  bus_thread_ = std::thread(&AudioPipeline::ReadBus, this, std::weak_ptr<const Events>(events_));
}

AudioPipeline::~AudioPipeline() {
  // The quit message goes first: a pipeline set to NULL flushes its bus.
  gst_bus_post(bus_, gst_message_new_application(nullptr, gst_structure_new_empty(kQuitMessage)));
  // The thread reads bus_ until it sees the quit message, so it must end before the bus is
  // released.
  bus_thread_.join();
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  gst_object_unref(bus_);
  gst_object_unref(pipeline_);
}

bool AudioPipeline::Play() {
  // An asynchronous state change counts as started; a later failure arrives as an error message
  // and calls `finished` with false.
  return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
}

void AudioPipeline::Pause() { gst_element_set_state(pipeline_, GST_STATE_PAUSED); }

void AudioPipeline::SendEndOfStream() { gst_element_send_event(pipeline_, gst_event_new_eos()); }

// Runs on the bus thread; only the main queue touches the events.
void AudioPipeline::ReadBus(std::weak_ptr<const Events> events) {
  auto post = [events](auto call) {
    brixo::MainQueue::Post([events, call] {
      // The lock keeps the callbacks alive during the call; once the pipeline is gone, tasks still
      // queued do nothing.
      if (const auto alive = events.lock()) call(*alive);
    });
  };
  while (true) {
    GstMessage* message = gst_bus_timed_pop(bus_, GST_CLOCK_TIME_NONE);
    if (message == nullptr) continue;
    const bool quit = GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION && IsQuit(message);
    double rms_db = 0, end_seconds = 0;
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_ELEMENT:
        if (ReadLevel(message, &rms_db, &end_seconds)) {
          post([rms_db, end_seconds](const Events& e) {
            if (e.level) e.level(rms_db, end_seconds);
          });
        }
        break;
      case GST_MESSAGE_EOS:
        post([](const Events& e) {
          if (e.finished) e.finished(true);
        });
        break;
      case GST_MESSAGE_ERROR:
        LogError(message);
        post([](const Events& e) {
          if (e.finished) e.finished(false);
        });
        break;
      default:
        break;
    }
    // `quit` was worked out earlier because the message may be freed here.
    gst_message_unref(message);
    if (quit) return;
  }
}

}  // namespace brixoios
