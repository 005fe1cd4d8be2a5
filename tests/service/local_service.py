#!/usr/bin/env python3
"""Loopback stand-in for the chat service, driven by the tests.

Start:
    python3 local_service.py --cert CERT --key KEY [--scenario FILE]
        [--xmpp-port N] [--https-port M]

It listens on two ports of 127.0.0.1, ephemeral unless given (a service
started again after a kill takes its old ports back): XMPP (STARTTLS required,
SASL PLAIN, bind, session) and HTTPS (one port for the base host, every team
host and the file box, told apart by Host). TLS 1.2 at most and one
certificate for every name.

Output: one JSON object per line on stdout. The first line is
    {"event": "ready", "xmpp_port": N, "https_port": M}
then one event per connection change, XMPP stanza and HTTP request:
    {"event": "connection", "port": "xmpp"|"https", "conn": K,
     "state": "open"|"stalled"|"tls"|"auth"|"bound"|"closed",
     "uid": ..., "jid": ..., "ok": bool, "reason": ...}
    {"event": "stanza", "conn": K, "jid": FULL_JID, "name": "message",
     "type": ..., "id": ..., "xml": TEXT}          every stanza a client sent
    {"event": "request", "conn": K, "method": "GET", "target": "/api/x?y=1",
     "host": "acme.brixo.test", "headers": [[NAME, VALUE], ...] (arrival
     order), "body": TEXT | "body_base64": B64, "parts": [{"name",
     "filename", "content_type", "size", "text" | "base64"}],
     "epilogue_size": N (only when not 0),
     "signature_ok": bool (only when checked), "held": bool}
        a body or part over 64 KiB comes as "body_sha256" or "text_sha256"
        (hex) in place of its bytes. A multipart body is read as a real
        server reads it (RFC 2046): it opens with "--" boundary, a part ends
        only at CRLF "--" boundary followed by blanks and CRLF or by "--",
        what follows the closing delimiter is the epilogue (its bytes past
        one CRLF counted in "epilogue_size"), and every part's head is
        header lines with a form-data disposition and a name; anything else
        is an "error" event and {"code": 401}. A name or file name that is
        not UTF-8 comes as "" with "name_base64" / "filename_base64".
    {"event": "error", "conn": K, "error": TEXT}   broken input of any kind
    {"event": "ack", "cmd_id": N, "op": OP, "ok": bool, ...}  per command

Commands: one JSON object per line on stdin, handled in order; each is
answered by an "ack" event carrying the command's "cmd_id". EOF ends the
service.
    {"op": "send", "to": UID | FULL_JID, "xml": TEXT}
        raw XML to every connection of a user, or to one full JID; ack
        "count" is the number of connections reached
    {"op": "send_raw", "to": UID | FULL_JID, "parts": [[TEXT, COUNT], ...]}
        the bytes of every TEXT repeated COUNT times, in order, to the same
        connections as "send" (for hostile input: deep nesting, huge stanzas,
        a bare </stream:stream>)
    {"op": "send_numbered", "to": UID | FULL_JID, "xml": TEXT, "first": N,
     "count": M}
        TEXT once for each number N .. N+M-1, every "{n}" in it replaced by
        the number, in one write to the same connections as "send" (a burst
        of distinct messages from a short command)
    {"op": "restart", "port": "xmpp", "down_ms": N}
        drops every connection of the port, closes it, and listens on the
        same port number again after N ms (default 0)
    {"op": "set", "echo": "immediate"|"hold"|"drop_to_sender"|"drop_all"|"twice",
     "presence": "echo"|"drop_own", "ping": "reply"|"error"|"silent"|
     "delay:MS", "starttls": "on"|"off",
     "accept": "normal"|"stall"|"refuse", "port": "xmpp"|"https",
     "read": "normal"|"slow"|"hold", "upload_limit": BYTES,
     "answer": "normal"|"hold", "tls": "normal"|"garbage"|"cut"}
        any subset of the keys; "accept" applies to "port", or both ports
        when "port" is missing. "stall" accepts and sends nothing (no TLS, no
        stream header); "refuse" closes the listening socket. "read": "slow"
        takes HTTPS request bodies in pieces of 16 KiB, 10 ms apart, so an
        upload's progress moves in steps; "hold" reads a request's head,
        reports {"event": "body_held", "conn", "target"} and takes its body
        only once "read" is set to something else. "upload_limit" (0: none):
        a file-box upload whose Content-Length is larger is read and answered
        with HTTP 413 {"code": 413}. "answer": "hold" reads every file-box
        upload whole and reports it, then reports {"event": "answer_held",
        "conn", "target"} and answers only once "answer" is set to "normal"
        again (the client has sent its last byte and waits). "tls" is what the XMPP port does after
        <proceed/>: the handshake, 4 KiB of noise in place of its hello (the
        connection kept open until the client closes it), or the connection
        closed once the client's hello has come.
    {"op": "set", "inject": "none"|"before_proceed"|"with_proceed"|"after_tls"|
     "before_bind"|"after_bind", "inject_xml": TEXT}
        a hostile path: TEXT is written to every new XMPP connection where
        nobody but the server may speak, as if by someone on the way:
        before_proceed in clear in a write of its own before <proceed/>;
        with_proceed in clear in the same write as <proceed/>, before and
        after it; after_tls inside TLS before SASL; before_bind inside TLS
        after SASL, before the bind's answer; after_bind right after the
        bind's answer, before the session's
    {"op": "set", "sasl": "plain"|"scram", "scram_iterations": N, "bind_jid": TEXT}
        the sign-in a new XMPP connection meets: SASL PLAIN, or SCRAM-SHA-1
        alone with N iterations (default 4096) and the client's proof
        checked; "bind_jid" (empty: the user's own) is the address the
        bind's answer names, whatever the user
    {"op": "release_held"}    delivers messages kept by echo "hold"
    echo "twice" delivers each message to the sender's connections a second
    time, the same stanza (a duplicated echo)
    {"op": "kick", "uid": UID | "jid": FULL_JID,
     "mode": "graceful"|"conflict"|"abort"|"reset"|"corrupt"}
        graceful: </stream:stream> and close; conflict: the same after a
        "conflict" stream error, as when another connection takes the JID;
        abort: drop the connection without a TLS close_notify; reset: TCP
        reset (SO_LINGER 0); corrupt: a TLS record no key made, written
        on the socket under TLS, the connection kept open and no more read
    {"op": "route", "method": M, "path": P, ...}
        adds a route or merges the given fields into the route with the same
        method, path, host and match_json; "hold": true keeps its requests
        waiting
    {"op": "release", "method": M, "path": P}
        answers the held requests of that route and stops holding
    {"op": "quit"}

Scenario file (JSON object; every key optional):
    "domain", "box_host" (default "box." + domain), "app_key",
    "app_secret", "signature_positions" (8 digest positions),
    "users": [{"uid", "access_token", "token_secret", "xmpp_token"}],
    "teams": [{"_id", "name", "domain"}]   team hosts are domain + "." + domain,
    "channels": [{"_id", "members": [UID, ...]}],
    "files": {ID: TEXT}   file-box files present from the start,
    "demo": {"team", "username", "password"}   what scripts/run prints for
        signing in (the service reads routes only),
    "routes": [{"method", "path" (path and query; a path without "?"
        matches any query; a path ending in "*" matches every path that
        starts with what comes before it, when nothing else matches),
        "host" (optional exact host), "match_json": {KEY: VALUE} (optional:
        only requests whose JSON body holds these members), "status" (200),
        "headers": {NAME: VALUE}, "body": JSON value | "raw": TEXT |
        "raw_base64": B64 (bytes as they stand, such as a picture) |
        "raw_latin1": TEXT (each character U+0000..U+00FF becomes one byte, so
        a body may hold bytes that are not UTF-8),
        "filler": N (the body is {"code": 200, "data": "x...x"} with N x),
        "unsigned": bool, "sign_method": WORD, "hold": bool,
        "mode": "normal"|"chunked"|"slow"|"cut"|"silent"|"trickle"|"endless",
        "interval_ms": N (trickle's pause between bytes, default 50),
        "creates_channel": bool}]
        chunked: the body in two chunks at once; slow: in chunks of 8 bytes,
        20 ms apart; cut: half the body, then the connection ends; silent:
        no reply until the client leaves; trickle: a length of 1000, then
        one byte every interval_ms until the client leaves; endless: the body over
        and over in chunks of 64 KiB, as fast as the client reads.
        creates_channel: the reply's "data"
        object also gets a new "_id", the request body's "name", "desc" and
        "visibility", "created_by" {"uid": the requester}, "created_at" (now)
        and "members" (the requester and the body's comma-separated
        "default_uids"); the channel then routes groupchats to them

Message routing: every routed message gets id="srvN" (a service started
again after a kill numbers from the microseconds of its start, so ids never
repeat) and a <tstamp> child
(seconds, three decimals). A groupchat to <cid>@channel.<domain> reaches every
connection of every member, the sender's too, from
<cid>@channel.<domain>/<sender uid>; any other message to <uid>@<domain>
reaches the peer and every connection of the sender, from the sender's full
JID. Other attributes and children stay as sent. A non-member or an unknown
addressee gets an error stanza back. Presence is echoed to the sender's
connections and sent to every other account.

Requests that are not marked "unsigned" and every file-box request are
checked against the request signature; a mismatch is answered with
{"code": 1004}. File box: POST /upload -> data {"id", "size"},
/upload/auto -> data {"_id"}, /avatar/upload -> data {"key"},
/feedback/upload -> {"code": 200}; stored files are served at
/entities/<id>. Anything unknown is HTTP 404.

A request body past 8 MiB is not held: it is read in pieces, and its event
carries "body_size" and "body_sha256" in place of the body, and "parts" read
from its first and last 64 KiB (the file part's "size" without "text"): the
first part ends at the first CRLF "--" boundary of the whole body, which must
fall in the last 64 KiB. Such an upload's file is not kept for download.
"""

import argparse
import asyncio
import base64
import binascii
import hashlib
import hmac
import itertools
import os
import json
import socket
import ssl
import struct
import sys
import threading
import time
from xml.parsers import expat

NS_TLS = "urn:ietf:params:xml:ns:xmpp-tls"
NS_SASL = "urn:ietf:params:xml:ns:xmpp-sasl"
NS_BIND = "urn:ietf:params:xml:ns:xmpp-bind"
NS_SESSION = "urn:ietf:params:xml:ns:xmpp-session"
NS_STANZAS = "urn:ietf:params:xml:ns:xmpp-stanzas"
NS_STREAMS = "urn:ietf:params:xml:ns:xmpp-streams"
NS_PING = "urn:xmpp:ping"
SIGNIN_PATH = "/api/user/signin"
REASONS = {200: "OK", 400: "Bad Request", 404: "Not Found", 500: "Internal Server Error"}


def emit(event):
    sys.stdout.write(json.dumps(event, separators=(",", ":")) + "\n")
    sys.stdout.flush()


# Larger bodies and parts are reported by digest, so that an event line stays
# small enough not to stall the service while a test is busy elsewhere.
LARGEST_REPORTED = 65536


def text_or_base64(data, text_key, base64_key):
    if len(data) > LARGEST_REPORTED:
        return {text_key + "_sha256": hashlib.sha256(data).hexdigest()}
    try:
        return {text_key: data.decode("utf-8")}
    except UnicodeDecodeError:
        return {base64_key: base64.b64encode(data).decode("ascii")}


# ---------------------------------------------------------------- XML ----


def escape(text, attribute=False):
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return text.replace('"', "&quot;") if attribute else text


class Node:
    """An element as the client wrote it: prefixed names and xmlns
    attributes stay plain, attribute order is kept (ElementTree would
    rename namespaces on the way out)."""

    def __init__(self, name, attrs=(), text=""):
        self.name = name
        self.attrs = list(attrs)
        self.children = []
        self.text = text
        self.tail = ""

    @property
    def local(self):
        return self.name.rsplit(":", 1)[-1]

    def get(self, key, default=""):
        for name, value in self.attrs:
            if name == key:
                return value
        return default

    def set(self, key, value):
        for pair in self.attrs:
            if pair[0] == key:
                pair[1] = value
                return
        self.attrs.append([key, value])

    def child(self, local, xmlns=None):
        for node in self.children:
            if node.local == local and (xmlns is None or node.get("xmlns") == xmlns):
                return node
        return None

    def add(self, node):
        self.children.append(node)
        return node

    def xml(self):
        attrs = "".join(' %s="%s"' % (k, escape(v, True)) for k, v in self.attrs)
        if not self.text and not self.children:
            return "<%s%s/>" % (self.name, attrs)
        inner = escape(self.text) + "".join(c.xml() + escape(c.tail) for c in self.children)
        return "<%s%s>%s</%s>" % (self.name, attrs, inner, self.name)


class StreamParser:
    """Feeds bytes of one XML stream; yields ("open", node), ("stanza",
    node) and ("close", None) items."""

    def __init__(self):
        self.parser = expat.ParserCreate()
        self.parser.ordered_attributes = True
        self.parser.buffer_text = True
        if hasattr(self.parser, "SetReparseDeferralEnabled"):
            self.parser.SetReparseDeferralEnabled(False)
        self.parser.StartElementHandler = self._start
        self.parser.EndElementHandler = self._end
        self.parser.CharacterDataHandler = self._text
        self.stack = []
        self.items = []

    def feed(self, data):
        """Returns the finished items; raises expat.ExpatError."""
        self.parser.Parse(data, False)
        items, self.items = self.items, []
        return items

    def _start(self, name, attrs):
        node = Node(name, [[attrs[i], attrs[i + 1]] for i in range(0, len(attrs), 2)])
        if not self.stack:
            self.items.append(("open", node))
        elif len(self.stack) > 1:
            self.stack[-1].add(node)
        self.stack.append(node)

    def _end(self, name):
        node = self.stack.pop()
        if len(self.stack) == 1:
            self.items.append(("stanza", node))
        elif not self.stack:
            self.items.append(("close", None))

    def _text(self, data):
        if len(self.stack) < 2:
            return
        top = self.stack[-1]
        if top.children:
            top.children[-1].tail += data
        else:
            top.text += data


# ----------------------------------------------------------- Scenario ----


def json_body_holds(body, members):
    if not members:
        return True
    if not isinstance(body, bytes):
        return False  # a large body, not held
    try:
        value = json.loads(body.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return False
    return isinstance(value, dict) and all(
        key in value and value[key] == wanted for key, wanted in members.items())


class Scenario:
    def __init__(self, data):
        self.domain = data.get("domain", "brixo.test")
        self.box_host = data.get("box_host", "box." + self.domain)
        self.app_key = data.get("app_key", "")
        self.app_secret = data.get("app_secret", "")
        self.positions = data.get("signature_positions", list(range(8)))
        self.users = {u["uid"]: u for u in data.get("users", [])}
        self.teams = [t.get("domain", "") for t in data.get("teams", [])]
        self.channels = {c["_id"]: c.get("members", []) for c in data.get("channels", [])}
        self.routes = [dict(r) for r in data.get("routes", [])]
        self.files = {k: v.encode("utf-8") for k, v in data.get("files", {}).items()}

    def user_by_token(self, token):
        for user in self.users.values():
            if token and user.get("access_token") == token:
                return user
        return None

    def known_host(self, host):
        team_hosts = {t + "." + self.domain for t in self.teams}
        route_hosts = {r["host"] for r in self.routes if r.get("host")}
        return host in {self.domain, self.box_host} | team_hosts | route_hosts

    def find_route(self, method, target, host, body=b""):
        path = target.split("?", 1)[0]
        best = prefixed = None
        for route in self.routes:
            if route.get("method", "GET") != method:
                continue
            if route.get("host") and route["host"] != host:
                continue
            if not json_body_holds(body, route.get("match_json")):
                continue
            pattern = route.get("path", "")
            if pattern == target:
                return route
            if best is None and pattern == path:
                best = route
            if prefixed is None and pattern.endswith("*") and path.startswith(pattern[:-1]):
                prefixed = route
        return best or prefixed

    def merge_route(self, fields):
        key = lambda r: (r.get("method", "GET"), r.get("path"), r.get("host"),
                         json.dumps(r.get("match_json"), sort_keys=True))
        for route in self.routes:
            if key(route) == key(fields):
                route.update(fields)
                return route
        self.routes.append(dict(fields))
        return self.routes[-1]

    def sign(self, text):
        digest = hashlib.md5(text).hexdigest()
        return "".join(digest[p] for p in self.positions)


# --------------------------------------------------------------- XMPP ----


class ScramExchange:
    """The server's side of SCRAM-SHA-1 (RFC 5802) for one sign-in, the
    user's XMPP token as the password."""

    def __init__(self, conn, iterations):
        self.conn = conn
        self.iterations = iterations
        self.salt = os.urandom(16)
        self.nonce = base64.b64encode(os.urandom(18)).decode("ascii")
        self.user = None
        self.auth_message = ""

    def fail(self, why):
        self.conn.event(event="error", error="SCRAM: %s" % why)
        self.conn.send("<failure xmlns='%s'><not-authorized/></failure>" % NS_SASL)
        self.conn.scram = None
        return True

    def first(self, text):
        message = base64.b64decode((text or "").strip()).decode("utf-8", "replace")
        parts = message.split(",", 2)
        if len(parts) != 3:
            return self.fail("bad client-first")
        bare = parts[2]
        fields = dict(item.split("=", 1) for item in bare.split(",") if "=" in item)
        self.user = fields.get("n", "")
        nonce = fields.get("r", "") + self.nonce
        server_first = "r=%s,s=%s,i=%d" % (
            nonce, base64.b64encode(self.salt).decode("ascii"), self.iterations)
        self.auth_message = bare + "," + server_first
        self.nonce = nonce
        self.conn.send("<challenge xmlns='%s'>%s</challenge>" % (
            NS_SASL, base64.b64encode(server_first.encode()).decode("ascii")))
        return True

    def final(self, text):
        message = base64.b64decode((text or "").strip()).decode("utf-8", "replace")
        without_proof, _, proof = message.rpartition(",p=")
        fields = dict(item.split("=", 1) for item in without_proof.split(",") if "=" in item)
        user = self.conn.service.scenario.users.get(self.user)
        if user is None or fields.get("r") != self.nonce:
            return self.fail("unknown user or nonce")
        salted = hashlib.pbkdf2_hmac("sha1", user.get("xmpp_token", "").encode(), self.salt,
                                     self.iterations)
        auth = (self.auth_message + "," + without_proof).encode()
        client_key = hmac.new(salted, b"Client Key", hashlib.sha1).digest()
        signature = hmac.new(hashlib.sha1(client_key).digest(), auth, hashlib.sha1).digest()
        expected = bytes(a ^ b for a, b in zip(client_key, signature))
        ok = base64.b64decode(proof) == expected
        self.conn.state("auth", uid=self.user, ok=ok)
        if not ok:
            return self.fail("wrong proof")
        server_key = hmac.new(salted, b"Server Key", hashlib.sha1).digest()
        verifier = "v=" + base64.b64encode(
            hmac.new(server_key, auth, hashlib.sha1).digest()).decode("ascii")
        self.conn.send("<success xmlns='%s'>%s</success>" % (
            NS_SASL, base64.b64encode(verifier.encode()).decode("ascii")))
        self.conn.scram = None
        self.conn.signed_in(self.user)
        return False


class XmppConnection:
    def __init__(self, service, conn_id, reader, writer):
        self.service = service
        self.conn_id = conn_id
        self.reader = reader
        self.writer = writer
        self.parser = StreamParser()
        self.tls = False
        self.tls_required = service.starttls
        self.uid = None
        self.jid = None
        self.closed = False
        self.scram = None

    def event(self, **fields):
        emit(dict(fields, conn=self.conn_id, jid=self.jid or ""))

    def state(self, state, **fields):
        self.event(event="connection", port="xmpp", state=state, **fields)

    def send(self, text):
        if not self.closed and not self.writer.is_closing():
            self.writer.write(text.encode("utf-8"))

    async def run(self):
        self.state("open")
        try:
            if await self.service.stalled("xmpp", self):
                return
            while not self.closed:
                data = await self.reader.read(65536)
                if not data:
                    break
                try:
                    items = self.parser.feed(data)
                except expat.ExpatError as error:
                    self.event(event="error", error="broken XML: %s" % error)
                    self.close_stream("not-well-formed")
                    break
                for kind, node in items:
                    if not await self.handle(kind, node):
                        break
        except (ConnectionError, ssl.SSLError, OSError) as error:
            self.event(event="error", error="xmpp connection: %s" % error)
        finally:
            self.finish("closed")

    def finish(self, reason):
        if self.closed:
            return
        self.closed = True
        self.service.unbind(self)
        if not self.writer.is_closing():
            self.writer.close()
        self.state("closed", uid=self.uid or "", reason=reason)

    def close_stream(self, condition=None):
        if condition:
            self.send("<stream:error><%s xmlns='%s'/></stream:error>" % (condition, NS_STREAMS))
        self.send("</stream:stream>")
        if not self.writer.is_closing():
            self.writer.close()

    async def handle(self, kind, node):
        """False when the rest of this read must be dropped (the stream
        restarts with a new parser)."""
        if kind == "open":
            self.open_stream()
            return True
        if kind == "close":
            self.close_stream()
            return False
        self.event(event="stanza", name=node.local, type=node.get("type"), id=node.get("id"),
                   xml=node.xml())
        if node.local == "starttls" and not self.tls:
            await self.start_tls()
            return False
        if self.tls_required and not self.tls:
            return True
        if node.local == "auth" and self.uid is None and node.get("mechanism") == "SCRAM-SHA-1":
            self.scram = ScramExchange(self, self.service.scram_iterations)
            return self.scram.first(node.text)
        if node.local == "response" and self.uid is None and self.scram is not None:
            return self.scram.final(node.text)
        if node.local == "auth" and self.uid is None:
            return self.authenticate(node)
        if self.uid is None:
            return True
        if node.local == "iq":
            self.handle_iq(node)
        elif self.jid and node.local == "message":
            self.service.route_message(self, node)
        elif self.jid and node.local == "presence":
            self.service.route_presence(self, node)
        return True

    def open_stream(self):
        self.send("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                  "xmlns:stream='http://etherx.jabber.org/streams' id='s%d' from='%s' "
                  "version='1.0' xml:lang='en'>" % (self.conn_id, self.service.scenario.domain))
        if not self.tls and self.tls_required:
            features = "<starttls xmlns='%s'><required/></starttls>" % NS_TLS
        elif self.uid is None:
            mechanism = "SCRAM-SHA-1" if self.service.sasl == "scram" else "PLAIN"
            features = "<mechanisms xmlns='%s'><mechanism>%s</mechanism></mechanisms>" % (
                NS_SASL, mechanism)
        else:
            features = "<bind xmlns='%s'/><session xmlns='%s'/>" % (NS_BIND, NS_SESSION)
        self.send("<stream:features>%s</stream:features>" % features)
        if self.tls:
            self.send(self.planted("after_tls" if self.uid is None else "before_bind"))

    def planted(self, where):
        return self.service.inject_xml if self.service.inject == where else ""

    async def start_tls(self):
        proceed = "<proceed xmlns='%s'/>" % NS_TLS
        if self.planted("before_proceed"):
            self.send(self.planted("before_proceed"))
            await self.writer.drain()
            # Apart from <proceed/>: a read of its own on the other side.
            await asyncio.sleep(0.05)
        planted = self.planted("with_proceed")
        self.send(planted + proceed + planted)
        await self.writer.drain()
        if self.service.tls_mode != "normal":
            await self.break_handshake(self.service.tls_mode)
            return
        self.parser = StreamParser()
        try:
            await self.writer.start_tls(self.service.tls_context)
        except (ssl.SSLError, ConnectionError, OSError) as error:
            self.event(event="error", error="tls handshake: %s" % error)
            self.closed = True
            self.writer.transport.abort()
            raise ConnectionError("tls handshake failed") from error
        self.tls = True
        self.state("tls")

    async def break_handshake(self, mode):
        hello = await self.reader.read(65536)
        self.event(event="error", error="tls %s after %d bytes" % (mode, len(hello)))
        if mode == "garbage":
            self.writer.write(b"<no tls here/>\n" * 273)
            await self.writer.drain()
            while await self.reader.read(65536):
                pass
        else:
            self.writer.transport.abort()
        self.finish("tls " + mode)

    def signed_in(self, uid):
        self.uid = uid
        self.parser = StreamParser()

    def authenticate(self, node):
        try:
            fields = base64.b64decode(node.text.strip(), validate=True).split(b"\0")
        except (binascii.Error, ValueError):
            fields = None
        if node.get("mechanism") != "PLAIN" or fields is None or len(fields) != 3:
            self.event(event="error", error="bad SASL PLAIN data")
            self.send("<failure xmlns='%s'><incorrect-encoding/></failure>" % NS_SASL)
            return True
        uid, token = fields[1].decode("utf-8", "replace"), fields[2].decode("utf-8", "replace")
        user = self.service.scenario.users.get(uid)
        ok = user is not None and user.get("xmpp_token") == token
        self.state("auth", uid=uid, ok=ok)
        if not ok:
            self.send("<failure xmlns='%s'><not-authorized/></failure>" % NS_SASL)
            return True
        self.uid = uid
        self.send("<success xmlns='%s'/>" % NS_SASL)
        self.parser = StreamParser()
        return False

    def reply(self, iq, payload=""):
        self.send("<iq type='result' id='%s' from='%s'>%s</iq>"
                  % (escape(iq.get("id"), True), self.service.scenario.domain, payload))

    def reply_error(self, iq, condition="service-unavailable"):
        self.send("<iq type='error' id='%s' from='%s'><error type='cancel'><%s xmlns='%s'/>"
                  "</error></iq>" % (escape(iq.get("id"), True), self.service.scenario.domain,
                                     condition, NS_STANZAS))

    def handle_iq(self, iq):
        kind = iq.get("type")
        if kind not in ("get", "set"):
            return
        bind = iq.child("bind", NS_BIND)
        query = iq.children[0] if iq.children else None
        if kind == "set" and bind is not None:
            resource = bind.child("resource")
            self.bind(iq, resource.text if resource is not None and resource.text else None)
        elif kind == "set" and iq.child("session", NS_SESSION) is not None:
            self.reply(iq)
        elif kind == "get" and iq.child("ping", NS_PING) is not None:
            self.service.answer_ping(self, iq)
        elif kind == "get" and query is not None and query.get("xmlns") == "jabber:iq:private":
            self.reply(iq, query.xml())
        elif kind == "get" and query is not None and query.get("xmlns") == "jabber:iq:roster":
            self.reply(iq, "<query xmlns='jabber:iq:roster'/>")
        else:
            self.reply_error(iq)

    def bind(self, iq, resource):
        resource = resource or "r%d" % self.conn_id
        self.jid = "%s@%s/%s" % (self.uid, self.service.scenario.domain, resource)
        self.service.bind(self)
        named = self.service.bind_jid or self.jid
        self.reply(iq, "<bind xmlns='%s'><jid>%s</jid></bind>" % (NS_BIND, escape(named)))
        self.send(self.planted("after_bind"))
        self.state("bound", uid=self.uid)

    def kick(self, mode):
        sock = self.writer.get_extra_info("socket")
        if mode in ("graceful", "conflict"):
            self.close_stream("conflict" if mode == "conflict" else None)
            # The TLS close waits for the peer's close_notify; the FIN need not.
            if sock is not None:
                try:
                    sock.shutdown(socket.SHUT_WR)
                except OSError:
                    pass  # the client already closed on the end of the stream
        elif mode == "corrupt":
            if sock is not None:
                os.write(sock.fileno(), b"\x17\x03\x03\x00\x20" + b"\x00" * 32)
            # Deaf to the client's alert: only the client can end it now.
            self.writer.transport.pause_reading()
            return
        elif mode == "reset":
            if sock is not None:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.writer.transport.abort()
        else:
            self.writer.transport.abort()
        self.finish("kick " + mode)


# -------------------------------------------------------------- HTTPS ----


class Request:
    def __init__(self, method, target, headers, body):
        self.method = method
        self.target = target
        self.path = target.split("?", 1)[0]
        self.headers = headers  # [(name, latin-1 value)] in arrival order
        self.body = body

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return ""

    @property
    def host(self):
        return self.header("Host").rsplit(":", 1)[0].lower()


class BadRequest(Exception):
    pass


SLOW_READ_PIECE = 16384
SLOW_READ_PAUSE = 0.01


LARGE_BODY = 8 * 1024 * 1024
LARGE_BODY_EDGE = 64 * 1024
LARGE_BODY_PIECE = 1024 * 1024
LARGE_BODY_MARKS = 16


class LargeBody:
    """What is kept of a body too large to hold: its edges, size and digest,
    and where the delimiter `marker` (CRLF "--" boundary) shows in it."""

    def __init__(self, marker=None):
        self.head = b""
        self.tail = b""
        self.size = 0
        self.digest = hashlib.sha256()
        self.marker = marker
        self.marks = []

    def add(self, piece):
        if len(self.head) < LARGE_BODY_EDGE:
            self.head += piece[:LARGE_BODY_EDGE - len(self.head)]
        if self.marker:
            # The last bytes before the piece, so a marker cut in two is found.
            carry = self.tail[-(len(self.marker) - 1):]
            found = (carry + piece).find(self.marker)
            while found >= 0 and len(self.marks) < LARGE_BODY_MARKS:
                self.marks.append(self.size - len(carry) + found)
                found = (carry + piece).find(self.marker, found + 1)
        self.tail = (self.tail + piece)[-LARGE_BODY_EDGE:]
        self.size += len(piece)
        self.digest.update(piece)


async def read_body(reader, length, slow, marker=None):
    if length > LARGE_BODY:
        large = LargeBody(marker)
        while large.size < length:
            piece = await reader.read(min(SLOW_READ_PIECE if slow else LARGE_BODY_PIECE,
                                          length - large.size))
            if not piece:
                raise asyncio.IncompleteReadError(b"", length - large.size)
            large.add(piece)
            if slow:
                await asyncio.sleep(SLOW_READ_PAUSE)
        return large
    if not slow:
        return await reader.readexactly(length)
    body = b""
    while len(body) < length:
        body += await reader.readexactly(min(SLOW_READ_PIECE, length - len(body)))
        await asyncio.sleep(SLOW_READ_PAUSE)
    return body


async def read_request(reader, writer, mode=lambda: "normal", on_hold=None):
    line = await reader.readline()
    if not line:
        return None
    try:
        method, target, _ = line.decode("latin-1").rstrip("\r\n").split(" ", 2)
    except ValueError:
        raise BadRequest("bad request line")
    headers = []
    while True:
        line = (await reader.readline()).decode("latin-1")
        if line in ("\r\n", "\n", ""):
            break
        name, sep, value = line.partition(":")
        if not sep:
            raise BadRequest("bad header line")
        headers.append((name.strip(), value.strip(" \t\r\n")))
    request = Request(method, target, headers, b"")
    if request.header("Transfer-Encoding"):
        raise BadRequest("chunked request bodies are not supported")
    length = request.header("Content-Length") or "0"
    if not length.isdigit():
        raise BadRequest("bad Content-Length")
    if request.header("Expect").lower() == "100-continue":
        writer.write(b"HTTP/1.1 100 Continue\r\n\r\n")
    if mode() == "hold" and on_hold is not None:
        await on_hold(request)
    try:
        boundary = form_boundary(request.header("Content-Type"))
    except BadRequest:
        boundary = None
    marker = b"\r\n--" + boundary if boundary else None
    request.body = await read_body(reader, int(length), mode() == "slow", marker)
    return request


def header_params(text):
    """The parameters after the first ";" of a header value: name=token or
    name="quoted string" (a backslash keeps the character after it)."""
    params = {}
    position = text.find(";")
    if position < 0:
        return params
    position += 1
    while position < len(text):
        while position < len(text) and text[position] in " \t;":
            position += 1
        if position == len(text):
            break
        equals = text.find("=", position)
        if equals < 0:
            raise BadRequest("parameter without a value")
        name = text[position:equals].strip().lower()
        position = equals + 1
        if text[position:position + 1] == '"':
            value, position = quoted_string(text, position + 1)
        else:
            end = text.find(";", position)
            end = len(text) if end < 0 else end
            value, position = text[position:end].strip(), end
        if not name or name in params:
            raise BadRequest("parameter %r missing or given twice" % name)
        params[name] = value
    return params


def quoted_string(text, position):
    value = ""
    while position < len(text):
        char = text[position]
        if char == "\\" and position + 1 < len(text):
            value += text[position + 1]
            position += 2
        elif char == '"':
            return value, position + 1
        else:
            value += char
            position += 1
    raise BadRequest("quoted string not closed")


BOUNDARY_CHARS = frozenset(b"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                           b"'()+_,-./:=? ")


def form_boundary(content_type):
    """The boundary a multipart content type names, as bytes; None for any
    other type. RFC 2046: 1 to 70 characters of its set, no blank last."""
    if not content_type.split(";", 1)[0].strip().lower().startswith("multipart/"):
        return None
    boundary = header_params(content_type).get("boundary", "").encode("latin-1")
    if not 0 < len(boundary) <= 70 or not set(boundary) <= BOUNDARY_CHARS or \
            boundary.endswith(b" "):
        raise BadRequest("multipart body without a valid boundary")
    return boundary


def delimiter_ends(body, position):
    """Where the line of a delimiter whose boundary ends at `position` ends:
    after its CRLF (transport padding allowed before it), or after "--" for
    the closing one; -1 when the bytes there make no delimiter."""
    if body.startswith(b"--", position):
        return position + 2
    line_end = body.find(b"\r\n", position)
    if line_end < 0 or body[position:line_end].strip(b" \t"):
        return -1
    return line_end + 2


def split_form(body, boundary):
    """The raw parts of a multipart body read as a real server reads it: the
    body opens with "--" boundary, each later delimiter is CRLF "--"
    boundary, and after the closing one comes the epilogue."""
    dash = b"--" + boundary
    if not body.startswith(dash):
        raise BadRequest("multipart body that does not open with its boundary")
    parts = []
    position = len(dash)
    while True:
        start = delimiter_ends(body, position)
        if start < 0:
            raise BadRequest("broken multipart delimiter")
        if body[position:position + 2] == b"--":
            return parts, body[start:]
        end = body.find(b"\r\n" + dash, start)
        while end >= 0 and delimiter_ends(body, end + 2 + len(dash)) < 0:
            end = body.find(b"\r\n" + dash, end + 1)
        if end < 0:
            raise BadRequest("truncated or broken multipart body")
        parts.append(body[start:end])
        position = end + 2 + len(dash)


def form_text(raw, key, out):
    """A name as the event reports it: text when it is UTF-8, else base64."""
    try:
        out[key] = raw.decode("utf-8")
    except UnicodeDecodeError:
        out[key] = ""
        out[key + "_base64"] = base64.b64encode(raw).decode("ascii")


def read_part(raw):
    """One part's headers and data; every line of its head must be a header."""
    head, separator, data = raw.partition(b"\r\n\r\n")
    if raw.startswith(b"\r\n"):
        head, data = b"", raw[2:]
    elif not separator:
        raise BadRequest("part without a blank line after its head")
    headers = {}
    for line in head.split(b"\r\n") if head else []:
        name, colon, value = line.partition(b":")
        name = name.decode("latin-1").lower()
        if not colon or not name or name != name.strip() or name in headers:
            raise BadRequest("bad part header line")
        headers[name] = value.decode("latin-1").strip(" \t")
    disposition = headers.get("content-disposition", "")
    if disposition.split(";", 1)[0].strip().lower() != "form-data":
        raise BadRequest("part without form-data disposition")
    params = header_params(disposition)
    if "name" not in params:
        raise BadRequest("part without a name")
    part = {"content_type": (headers.get("content-type") or "text/plain").split(";", 1)[0]
            .strip().lower(), "data": data}
    form_text(params["name"].encode("latin-1"), "name", part)
    form_text(params.get("filename", "").encode("latin-1"), "filename", part)
    return part


def epilogue_size(epilogue):
    return len(epilogue[2:] if epilogue.startswith(b"\r\n") else epilogue)


def parse_large_multipart(request, boundary):
    """The parts of a large body from its edges: its first part ends at the
    first delimiter seen in the whole body, which must fall in its tail."""
    large = request.body
    head_end = large.head.find(b"\r\n\r\n")
    if head_end < 0:
        raise BadRequest("truncated or broken multipart body")
    data_start = head_end + 4
    tail_start = large.size - len(large.tail)
    ends = [mark for mark in large.marks if mark >= data_start - 2]
    if not ends or ends[0] < tail_start:
        raise BadRequest("large multipart body cut inside its first part")
    small = large.head[:data_start] + large.tail[ends[0] - tail_start:]
    raw, epilogue = split_form(small, boundary)
    parts = [read_part(part) for part in raw]
    parts[0]["size"] = ends[0] - data_start
    return parts, epilogue_size(epilogue)


def parse_multipart(request):
    """The parts of a multipart body and the size of its epilogue; None for
    another body."""
    boundary = form_boundary(request.header("Content-Type"))
    if boundary is None:
        return None
    if isinstance(request.body, LargeBody):
        return parse_large_multipart(request, boundary)
    raw, epilogue = split_form(request.body, boundary)
    return [read_part(part) for part in raw], epilogue_size(epilogue)


class Reply:
    def __init__(self, status=200, body=b"", headers=None, mode="normal", interval=0.05):
        self.status = status
        self.body = body
        self.headers = headers or {}
        self.mode = mode
        self.interval = interval

    @staticmethod
    def json(value):
        return Reply(body=json.dumps(value).encode("utf-8"),
                     headers={"Content-Type": "application/json"})

    @staticmethod
    def from_route(route):
        if "filler" in route:
            body = b'{"code": 200, "data": "' + b"x" * int(route["filler"]) + b'"}'
        elif "raw_latin1" in route:
            body = route["raw_latin1"].encode("latin-1")
        elif "raw" in route:
            body = route["raw"].encode("utf-8")
        elif "raw_base64" in route:
            body = base64.b64decode(route["raw_base64"])
        elif "body" in route:
            body = json.dumps(route["body"]).encode("utf-8")
        else:
            body = b""
        headers = {"Content-Type": "application/json"}
        headers.update(route.get("headers", {}))
        return Reply(route.get("status", 200), body, headers, route.get("mode", "normal"),
                     route.get("interval_ms", 50) / 1000.0)


class HttpsConnection:
    def __init__(self, service, conn_id, reader, writer):
        self.service = service
        self.conn_id = conn_id
        self.reader = reader
        self.writer = writer

    def state(self, state, **fields):
        emit(dict(fields, event="connection", port="https", conn=self.conn_id, state=state))

    async def run(self):
        self.state("open")
        try:
            if await self.service.stalled("https", self):
                return
            await self.writer.start_tls(self.service.tls_context)
            self.state("tls")
            while True:
                try:
                    request = await read_request(self.reader, self.writer,
                                                 lambda: self.service.read, self.hold_body)
                except BadRequest as error:
                    emit({"event": "error", "conn": self.conn_id, "error": str(error)})
                    await self.write(Reply(400))
                    break
                if request is None or not await self.serve(request):
                    break
        except asyncio.IncompleteReadError:
            emit({"event": "error", "conn": self.conn_id, "error": "request body cut short"})
        except (ConnectionError, ssl.SSLError, OSError, asyncio.LimitOverrunError,
                ValueError) as error:
            emit({"event": "error", "conn": self.conn_id, "error": "https: %s" % error})
        finally:
            self.writer.close()
            self.state("closed")

    async def hold_body(self, request):
        emit({"event": "body_held", "conn": self.conn_id, "target": request.target})
        await self.service.read_released.wait()

    async def serve(self, request):
        """Answers one request; False when the connection must end."""
        service = self.service
        event = {"event": "request", "conn": self.conn_id, "method": request.method,
                 "target": request.target, "host": request.host,
                 "headers": [[k, v.encode("latin-1").decode("utf-8", "replace")]
                             for k, v in request.headers]}
        if isinstance(request.body, LargeBody):
            event.update(body_size=request.body.size, body_sha256=request.body.digest.hexdigest())
        else:
            event.update(text_or_base64(request.body, "body", "body_base64"))
        route = service.scenario.find_route(request.method, request.target, request.host,
                                            request.body)
        is_box = request.host == service.scenario.box_host
        if route is None and not (is_box and service.is_box_path(request)):
            emit(event)
            return await self.write(Reply(404))
        if not service.scenario.known_host(request.host):
            emit(event)
            return await self.write(Reply(404))
        signed = is_box and route is None or route is not None and not route.get("unsigned")
        if signed:
            event["signature_ok"] = service.signature_ok(request, route)
        event["held"] = bool(route and route.get("hold"))
        try:
            form = parse_multipart(request)
        except BadRequest as error:
            emit(event)
            emit({"event": "error", "conn": self.conn_id, "error": str(error)})
            return await self.write(Reply.json({"code": 401}))
        parts = None
        if form is not None:
            parts, epilogue = form
            if epilogue:
                event["epilogue_size"] = epilogue
            event["parts"] = [dict({k: v for k, v in p.items() if k not in ("data", "size")},
                                   size=p.get("size", len(p["data"])),
                                   **({} if "size" in p else
                                      text_or_base64(p["data"], "text", "base64")))
                              for p in parts]
        emit(event)
        if signed and not event["signature_ok"]:
            return await self.write(Reply.json({"code": 1004}))
        if is_box and request.method == "POST" and not service.answer_released.is_set():
            emit({"event": "answer_held", "conn": self.conn_id, "target": request.target})
            await service.answer_released.wait()
        if route is None:
            return await self.write(service.serve_box(request, parts, self.conn_id))
        if route.get("hold"):
            await service.wait_release(route)
        if route.get("creates_channel"):
            return await self.write(service.create_channel(request, route))
        return await self.write(Reply.from_route(route))

    async def write(self, reply):
        head = "HTTP/1.1 %d %s\r\n" % (reply.status, REASONS.get(reply.status, "Status"))
        for name, value in reply.headers.items():
            head += "%s: %s\r\n" % (name, value)
        body = reply.body
        if reply.mode == "silent":
            await self.reader.read()
            return False
        if reply.mode in ("trickle", "endless"):
            await self.write_forever(head, body, reply)
            return False
        if reply.mode in ("chunked", "slow"):
            head += "Transfer-Encoding: chunked\r\n\r\n"
            size = (len(body) + 1) // 2 or 1 if reply.mode == "chunked" else 8
            chunks = [body[i:i + size] for i in range(0, len(body), size)]
            self.writer.write(head.encode("latin-1"))
            for chunk in chunks:
                self.writer.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                if reply.mode == "slow":
                    await self.writer.drain()
                    await asyncio.sleep(0.02)
            self.writer.write(b"0\r\n\r\n")
        else:
            head += "Content-Length: %d\r\n\r\n" % len(body)
            sent = body[:len(body) // 2] if reply.mode == "cut" else body
            self.writer.write(head.encode("latin-1") + sent)
        await self.writer.drain()
        return reply.mode != "cut"


    async def write_forever(self, head, body, reply):
        """Until the client leaves: the body's first byte every interval under a
        Content-Length of 1000, or the body over and over in chunks at once."""
        try:
            if reply.mode == "trickle":
                self.writer.write((head + "Content-Length: 1000\r\n\r\n").encode("latin-1"))
                while True:
                    self.writer.write(body[:1] or b"x")
                    await self.writer.drain()
                    if await self.client_left_within(reply.interval):
                        return
            chunk = (body or b"x") * max(1, 65536 // max(1, len(body)))
            self.writer.write((head + "Transfer-Encoding: chunked\r\n\r\n").encode("latin-1"))
            while True:
                self.writer.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                await self.writer.drain()
        except (ConnectionError, ssl.SSLError, OSError):
            pass

    async def client_left_within(self, seconds):
        """True when the client closes the connection within `seconds`."""
        try:
            return await asyncio.wait_for(self.reader.read(65536), seconds) == b""
        except asyncio.TimeoutError:
            return False


# ------------------------------------------------------------ Service ----


class Service:
    def __init__(self, scenario, tls_context):
        self.scenario = scenario
        self.tls_context = tls_context
        self.servers = {}
        self.ports = {}
        self.accept = {"xmpp": "normal", "https": "normal"}
        self.echo = "immediate"
        self.presence = "echo"
        self.ping = "reply"
        self.read = "normal"
        self.read_released = asyncio.Event()
        self.read_released.set()
        self.answer_released = asyncio.Event()
        self.answer_released.set()
        self.upload_limit = 0
        self.starttls = True
        self.tls_mode = "normal"
        self.inject = "none"
        self.inject_xml = ""
        self.sasl = "plain"
        self.scram_iterations = 4096
        self.bind_jid = ""
        self.sessions = {}  # full JID -> XmppConnection
        self.xmpp_connections = set()  # every open one, bound or not
        self.held = []  # (xml, [XmppConnection])
        self.releases = {}  # id(route) -> asyncio.Event
        self.files = dict(scenario.files)  # id -> bytes
        self.conn_ids = itertools.count(1)
        self.message_ids = itertools.count(1)
        self.file_ids = itertools.count(1)
        self.channel_ids = itertools.count(1)
        self.done = asyncio.Event()

    # -- lifecycle

    async def listen(self, port_name, port=0):
        handler = self.on_xmpp if port_name == "xmpp" else self.on_https
        server = await asyncio.start_server(handler, "127.0.0.1", port, reuse_address=True)
        self.servers[port_name] = server
        self.ports[port_name] = server.sockets[0].getsockname()[1]

    async def on_xmpp(self, reader, writer):
        conn = XmppConnection(self, next(self.conn_ids), reader, writer)
        self.xmpp_connections.add(conn)
        try:
            await conn.run()
        finally:
            self.xmpp_connections.discard(conn)

    async def on_https(self, reader, writer):
        await HttpsConnection(self, next(self.conn_ids), reader, writer).run()

    async def stalled(self, port_name, connection):
        """True when the port stalls: the connection stays silent until the
        peer leaves."""
        if self.accept[port_name] != "stall":
            return False
        connection.state("stalled")
        await connection.reader.read()
        return True

    async def set_accept(self, port_name, mode):
        self.accept[port_name] = mode
        server = self.servers.get(port_name)
        if mode == "refuse" and server is not None:
            server.close()
            await server.wait_closed()
            self.servers.pop(port_name)
        elif mode != "refuse" and server is None:
            await self.listen(port_name, self.ports[port_name])

    async def restart(self, port_name, down_ms):
        if port_name != "xmpp":
            raise ValueError("bad port %r" % port_name)
        dropped = list(self.xmpp_connections)
        for conn in dropped:
            conn.writer.transport.abort()
        await self.set_accept(port_name, "refuse")
        await asyncio.sleep(down_ms / 1000.0)
        await self.set_accept(port_name, "normal")
        return {"count": len(dropped)}

    # -- XMPP sessions and routing

    def bind(self, conn):
        older = self.sessions.get(conn.jid)
        self.sessions[conn.jid] = conn
        if older is not None and older is not conn:
            older.close_stream("conflict")
            older.finish("replaced")

    def unbind(self, conn):
        if conn.jid and self.sessions.get(conn.jid) is conn:
            del self.sessions[conn.jid]

    def connections_of(self, uid):
        return [c for c in self.sessions.values() if c.uid == uid]

    def bounce(self, conn, message, error_type, condition):
        error = Node("message", [["type", "error"], ["from", message.get("to")],
                                 ["to", conn.jid], ["id", message.get("id")]])
        error.children = list(message.children)
        error.add(Node("error", [["type", error_type]])).add(
            Node(condition, [["xmlns", NS_STANZAS]]))
        conn.send(error.xml())

    def route_message(self, conn, message):
        domain = self.scenario.domain
        user, _, host = message.get("to").split("/", 1)[0].partition("@")
        if message.get("type") == "groupchat":
            members = self.scenario.channels.get(user)
            if host != "channel." + domain or members is None:
                return self.bounce(conn, message, "cancel", "item-not-found")
            if conn.uid not in members:
                return self.bounce(conn, message, "auth", "forbidden")
            sender = "%s@channel.%s/%s" % (user, domain, conn.uid)
            recipients = [c for uid in members for c in self.connections_of(uid)]
        else:
            if host != domain or user not in self.scenario.users:
                return self.bounce(conn, message, "cancel", "item-not-found")
            sender = conn.jid
            recipients = self.connections_of(user)
            if user != conn.uid:
                recipients += self.connections_of(conn.uid)
        message.set("from", sender)
        message.set("id", "srv%d" % next(self.message_ids))
        message.add(Node("tstamp", text="%.3f" % time.time()))
        if self.echo == "drop_all":
            return
        if self.echo == "drop_to_sender":
            recipients = [c for c in recipients if c.uid != conn.uid]
        if self.echo == "hold":
            self.held.append((message.xml(), recipients))
            return
        for recipient in recipients:
            recipient.send(message.xml())
        if self.echo == "twice":
            for recipient in recipients:
                if recipient.uid == conn.uid:
                    recipient.send(message.xml())

    def route_presence(self, conn, presence):
        presence.set("from", conn.jid)
        for other in list(self.sessions.values()):
            if other.uid != conn.uid or self.presence == "echo":
                other.send(presence.xml())

    def answer_ping(self, conn, iq):
        mode = self.ping
        if mode == "silent":
            return
        if mode == "error":
            return conn.reply_error(iq)
        if mode.startswith("delay:"):
            delay = int(mode.split(":", 1)[1]) / 1000.0
            asyncio.get_running_loop().call_later(delay, conn.reply, iq)
            return
        conn.reply(iq)

    # -- HTTPS

    def signature_ok(self, request, route):
        scenario = self.scenario
        header = request.header
        if header("app-key") != scenario.app_key:
            return False
        fields = ["app-key", "client-version", "device-id", "store-from", "timestamp", "version"]
        if request.path == SIGNIN_PATH:
            method, secrets = "POST", [scenario.app_secret]
        else:
            user = scenario.user_by_token(header("access-token"))
            if user is None:
                return False
            method = route.get("sign_method", request.method) if route else request.method
            fields.insert(0, "access-token")
            secrets = [scenario.app_secret, user.get("token_secret", "")]
        text = method + "".join("&%s=%s" % (f, header(f)) for f in fields)
        text += "".join("&" + s for s in secrets)
        return header("signature") == scenario.sign(text.encode("latin-1"))

    def create_channel(self, request, route):
        """The route's answer with a channel made from the request's body."""
        try:
            asked = json.loads(request.body or b"{}")
        except ValueError:
            asked = {}
        if not isinstance(asked, dict):
            asked = {}
        user = self.scenario.user_by_token(request.header("access-token")) or {}
        uids = [user.get("uid", "")] + [u for u in str(asked.get("default_uids", "")).split(",")
                                         if u]
        channel_id = "n%d" % next(self.channel_ids)
        self.scenario.channels[channel_id] = uids
        answer = json.loads(json.dumps(route.get("body", {"code": 200})))
        data = answer.setdefault("data", {})
        data.update({key: asked[key] for key in ("name", "desc", "visibility") if key in asked})
        data.update({"_id": channel_id, "created_by": {"uid": uids[0]},
                     "created_at": int(time.time()),
                     "members": [{"uid": uid} for uid in uids]})
        return Reply.json(answer)

    def is_box_path(self, request):
        upload = request.method == "POST" and request.path in (
            "/upload", "/upload/auto", "/avatar/upload", "/feedback/upload")
        return upload or request.method == "GET" and request.path.startswith("/entities/")

    def serve_box(self, request, parts, conn_id):
        if request.method == "GET":
            data = self.files.get(request.path[len("/entities/"):])
            if data is None:
                return Reply(404)
            return Reply(body=data, headers={"Content-Type": "application/octet-stream"})
        if request.path == "/feedback/upload":
            return Reply.json({"code": 200})
        length = int(request.header("Content-Length") or "0")
        if self.upload_limit and length > self.upload_limit:
            return Reply(413, json.dumps({"code": 413}).encode("utf-8"),
                         {"Content-Type": "application/json"})
        files = [p for p in parts or [] if p["filename"] or p.get("filename_base64")]
        if not files:
            emit({"event": "error", "conn": conn_id, "error": "upload without a file part"})
            return Reply.json({"code": 401})
        file_id = "%024x" % next(self.file_ids)
        size = files[0].get("size", len(files[0]["data"]))
        if "size" not in files[0]:
            self.files[file_id] = files[0]["data"]
        data = {"/upload": {"id": file_id, "size": size},
                "/upload/auto": {"_id": file_id}, "/avatar/upload": {"key": file_id}}
        return Reply.json({"code": 200, "data": data[request.path]})

    async def wait_release(self, route):
        release = self.releases.setdefault(id(route), asyncio.Event())
        await release.wait()

    # -- commands

    async def command(self, line):
        try:
            command = json.loads(line)
            if not isinstance(command, dict):
                raise ValueError("not an object")
        except ValueError as error:
            emit({"event": "error", "error": "bad command: %s" % error})
            return
        ack = {"event": "ack", "cmd_id": command.get("cmd_id"), "op": command.get("op"),
               "ok": True}
        try:
            ack.update(await self.run_command(command) or {})
        except (KeyError, ValueError, TypeError) as error:
            ack.update(ok=False, error="%s: %s" % (type(error).__name__, error))
        emit(ack)

    async def run_command(self, command):
        op = command.get("op")
        if op == "send":
            to = command["to"]
            targets = [self.sessions[to]] if to in self.sessions else self.connections_of(to)
            for conn in targets:
                conn.send(command["xml"])
            return {"count": len(targets)}
        if op == "send_raw":
            to = command["to"]
            targets = [self.sessions[to]] if to in self.sessions else self.connections_of(to)
            data = "".join(text * int(count) for text, count in command["parts"])
            for conn in targets:
                conn.send(data)
            return {"count": len(targets)}
        if op == "send_numbered":
            to = command["to"]
            targets = [self.sessions[to]] if to in self.sessions else self.connections_of(to)
            first = int(command["first"])
            data = "".join(command["xml"].replace("{n}", str(n))
                           for n in range(first, first + int(command["count"])))
            for conn in targets:
                conn.send(data)
            return {"count": len(targets)}
        if op == "restart":
            return await self.restart(command.get("port", "xmpp"), int(command.get("down_ms", 0)))
        if op == "set":
            return await self.set_modes(command)
        if op == "release_held":
            held, self.held = self.held, []
            for xml, recipients in held:
                for conn in recipients:
                    conn.send(xml)
            return {"count": len(held)}
        if op == "kick":
            targets = [c for c in list(self.sessions.values())
                       if c.jid == command.get("jid") or c.uid == command.get("uid")]
            for conn in targets:
                conn.kick(command.get("mode", "graceful"))
            return {"count": len(targets)}
        if op == "route":
            fields = {k: v for k, v in command.items() if k not in ("op", "cmd_id")}
            self.scenario.merge_route(fields)
            return None
        if op == "release":
            route = self.scenario.find_route(command.get("method", "GET"), command["path"],
                                             command.get("host", ""))
            if route is None:
                raise KeyError("no such route")
            route["hold"] = False
            self.releases.pop(id(route), asyncio.Event()).set()
            return None
        if op == "quit":
            self.done.set()
            return None
        raise ValueError("unknown op %r" % op)

    async def set_modes(self, command):
        choices = {"echo": ("immediate", "hold", "drop_to_sender", "drop_all", "twice"),
                   "presence": ("echo", "drop_own"), "starttls": ("on", "off"),
                   "accept": ("normal", "stall", "refuse"),
                   "read": ("normal", "slow", "hold"), "answer": ("normal", "hold"),
                   "tls": ("normal", "garbage", "cut"),
                   "inject": ("none", "before_proceed", "with_proceed", "after_tls",
                              "before_bind", "after_bind"),
                   "sasl": ("plain", "scram")}
        for key, allowed in choices.items():
            if key in command and command[key] not in allowed:
                raise ValueError("bad %s %r" % (key, command[key]))
        ping = command.get("ping", self.ping)
        if ping not in ("reply", "error", "silent") and not (
                ping.startswith("delay:") and ping[6:].isdigit()):
            raise ValueError("bad ping %r" % ping)
        self.ping = ping
        self.echo = command.get("echo", self.echo)
        self.presence = command.get("presence", self.presence)
        self.read = command.get("read", self.read)
        self.tls_mode = command.get("tls", self.tls_mode)
        self.inject = command.get("inject", self.inject)
        self.inject_xml = command.get("inject_xml", self.inject_xml)
        self.sasl = command.get("sasl", self.sasl)
        self.scram_iterations = int(command.get("scram_iterations", self.scram_iterations))
        self.bind_jid = command.get("bind_jid", self.bind_jid)
        if self.read == "hold":
            self.read_released.clear()
        else:
            self.read_released.set()
        if command.get("answer") == "hold":
            self.answer_released.clear()
        elif command.get("answer") == "normal":
            self.answer_released.set()
        self.upload_limit = int(command.get("upload_limit", self.upload_limit))
        self.starttls = command.get("starttls", "on" if self.starttls else "off") == "on"
        if "accept" in command:
            ports = [command["port"]] if "port" in command else ["xmpp", "https"]
            for port_name in ports:
                if port_name not in self.accept:
                    raise ValueError("bad port %r" % port_name)
                await self.set_accept(port_name, command["accept"])


def read_commands(loop, queue):
    for line in sys.stdin.buffer:
        loop.call_soon_threadsafe(queue.put_nowait, line)
    loop.call_soon_threadsafe(queue.put_nowait, None)


async def serve(args):
    data = {}
    if args.scenario:
        with open(args.scenario, encoding="utf-8") as file:
            data = json.load(file)
    scenario = Scenario(data)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    # The XMPP library in use fails with TLS 1.3; one version for both ports.
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    service = Service(scenario, context)
    if args.xmpp_port:
        # Started again after a kill: its ids come after any it gave before,
        # as a real service's never repeat.
        service.message_ids = itertools.count(time.time_ns() // 1000)
    await service.listen("xmpp", args.xmpp_port)
    await service.listen("https", args.https_port)
    emit({"event": "ready", "xmpp_port": service.ports["xmpp"],
          "https_port": service.ports["https"]})
    queue = asyncio.Queue()
    loop = asyncio.get_running_loop()
    threading.Thread(target=read_commands, args=(loop, queue), daemon=True).start()
    while not service.done.is_set():
        line = await queue.get()
        if line is None:
            break
        await service.command(line)
    for server in service.servers.values():
        server.close()
    for conn in list(service.sessions.values()):
        conn.writer.transport.abort()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--scenario")
    parser.add_argument("--xmpp-port", type=int, default=0)
    parser.add_argument("--https-port", type=int, default=0)
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
