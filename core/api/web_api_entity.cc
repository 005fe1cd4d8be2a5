/*
 * Builds the requests that list, fetch, comment on, register, share and delete entities. Both
 * listings put their filters and paging in the query string and share one reply reader,
 * ReadEntityList. Operations on a single entity start from EntityPath, which encodes the id before
 * any action is added. Sharing differs from the rest: its signature method and its sent method are
 * not the same, and a good reply can still mean failure.
 */
#include <memory>
#include <string>

#include "core/api/web_api.h"
#include "core/entity/entity.h"
#include "core/network/url_encoding.h"

namespace brixo {

namespace {

constexpr char kJsonKeyEntities[] = "entities";
constexpr char kJsonKeyTotal[] = "total";
constexpr char kEntitiesLitePath[] = "/api/mobile/entities/lite";
constexpr char kErrorShareFailed[] = "Share Failed";
// The share endpoint checks a signature made for POST, though it is a PUT.
constexpr HttpRequest::Type kShareSignatureMethod = HttpRequest::POST;

std::string EntityPath(const std::string& entity_id) {
  return "/api/entities/" + PercentEncode(entity_id);
}

std::string EntityListQuery(Entity::Type kind, const std::string& creator_id, int32_t page,
                            int32_t size) {
  // The string starts with "?", so whatever a caller appends must start with "&", as the channel
  // listing does with "&ref_type=". For creator "u1", page 2 and size 20 it ends in
  // "&created_by=u1&page=2&size=20".
  return "?type=" + std::to_string(WireNumber(kind)) + "&created_by=" + PercentEncode(creator_id) +
         "&page=" + std::to_string(page) + "&size=" + std::to_string(size);
}

}  // namespace

void WebApi::GetEntities(const std::string& creator_id, Entity::Type kind, int32_t page,
                         int32_t size, EntitiesCompletion completion) {
  Request::ToTeam(HttpRequest::GET,
                  kEntitiesLitePath + EntityListQuery(kind, creator_id, page, size))
      .Send(ReadEntityList(completion));
}

void WebApi::GetEntitiesByChannelId(const std::string& conversation_id,
                                    ChannelType conversation_type, Entity::Type kind,
                                    const std::string& creator_id, int32_t page, int32_t size,
                                    EntitiesCompletion completion) {
  Request::ToTeam(HttpRequest::GET,
                  kEntitiesLitePath + EntityListQuery(kind, creator_id, page, size) +
                      "&ref_type=" + std::to_string(WireNumber(conversation_type)) +
                      "&ref_id=" + PercentEncode(conversation_id))
      .Send(ReadEntityList(completion));
}

WebApi::ReplyHandler WebApi::ReadEntityList(EntitiesCompletion completion) {
  // The completion is moved into the closure because the handler is used after this function has
  // returned.
  return [completion = std::move(completion)](const WebApiReply& reply) {
    if (!reply.ok()) {
      // A total of -1 marks a failed request, which keeps it apart from a good reply whose total
      // is 0.
      completion(false, reply.error, {}, -1);
      return;
    }
    // The total is the number the service reports, not the length of the list passed beside it.
    completion(true, "", ReadReadableModels<Entity>(json::Array(reply.data, kJsonKeyEntities)),
               json::Int32(reply.data, kJsonKeyTotal));
  };
}

void WebApi::PostCommentForEntity(const std::string& comment, const std::string& entity_id,
                                  WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::POST, EntityPath(entity_id) + "/comment")
      .WithJsonBody({{"content", comment}, {"format", 1}, {"type", 1}})
      .Send(ReportOutcome(completion));
}

void WebApi::GetEntityById(const std::string& entity_id, EntityCompletion completion) {
  Request::ToTeam(HttpRequest::GET, EntityPath(entity_id)).Send(ReportModel(completion));
}

void WebApi::PostUploadedEntityInfo(const std::string& conversation_id,
                                    ChannelType conversation_type, const std::string& title,
                                    const std::string& ext, int64_t size, const std::string& path,
                                    WebApiCompletion completion) {
  // The body only describes the file: its bytes are not part of this request, and "path" says
  // where they are. The size goes as decimal text, so 2048 is sent as "2048", while the thumbnail
  // measures are plain numbers.
  Request::ToTeam(HttpRequest::POST, "/api/entities/file")
      .WithJsonBody({{"ref_id", conversation_id},
                     {"ref_type", WireNumber(conversation_type)},
                     {"title", title},
                     {"ext", ext},
                     {"size", std::to_string(size)},
                     {"path", path},
                     {"thumbnail", "no thumb"},
                     {"thumb_width", 0},
                     {"thumb_height", 0}})
      .Send(ReportOutcome(completion));
}

void WebApi::PutSharedEntity(const std::string& entity_id, const std::string& conversation_id,
                             ChannelType conversation_type, WebApiCompletion completion) {
  // ToTeam is given the method to sign with, and SentAs then sets the one that goes out. Passing
  // PUT to ToTeam would produce a signature the endpoint does not accept.
  Request::ToTeam(kShareSignatureMethod, EntityPath(entity_id) + "/share")
      .SentAs(HttpRequest::PUT)
      .WithJsonBody({{"ref_id", conversation_id}, {"ref_type", WireNumber(conversation_type)}})
      .Send([completion](const WebApiReply& reply) {
        if (!reply.ok()) {
          completion(false, reply.error);
          return;
        }
        // A good reply carries its own verdict in the data. If that is false, the completion gets
        // false and "Share Failed", although the request itself went through.
        const bool shared = json::AsBool(reply.data);
        completion(shared, shared ? "" : kErrorShareFailed);
      });
}

void WebApi::DeleteEntity(const std::string& entity_id, WebApiCompletion completion) {
  Request::ToTeam(HttpRequest::DELETE, EntityPath(entity_id)).Send(ReportOutcome(completion));
}

}  // namespace brixo
