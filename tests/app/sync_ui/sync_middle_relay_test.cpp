// A signalling relay that puts itself in the middle of a pairing. When it
// ends the WebRTC connection of each device itself (its own certificates
// towards each side, the data channel messages carried across unchanged),
// the two devices show different comparison codes, and one user's
// confirmation alone saves no link on either side. When it only rewrites
// the certificate fingerprints of the offer and the answer, the channel
// refuses the connection: the pairing fails with the program's message and
// nothing is saved.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include "app/sync/ui/webrtc_channel.h"
#include "core/crypto.h"
#include "core/json.h"
#include "sync_test_support.h"

namespace {

using namespace sync_test;
using app::sync::DirectTransport;
using app::sync::WebRtcChannel;

// The offer or answer with every certificate fingerprint replaced by one
// of a certificate nobody holds.
std::string forgedFingerprints(const std::string& sdp) {
    const std::string digest = core::wifiFingerprint("not the device's certificate");
    std::string forged;
    for (std::size_t i = 0; i < digest.size(); i += 2) {
        if (!forged.empty()) forged += ':';
        forged += char(std::toupper(static_cast<unsigned char>(digest[i])));
        forged += char(std::toupper(static_cast<unsigned char>(digest[i + 1])));
    }
    const std::string attribute = "a=fingerprint:";
    std::string out;
    std::size_t start = 0;
    while (start < sdp.size()) {
        std::size_t end = sdp.find('\n', start);
        end = end == std::string::npos ? sdp.size() : end + 1;
        std::string line = sdp.substr(start, end - start);
        if (line.compare(0, attribute.size(), attribute) == 0) {
            const std::size_t blank = line.find(' ');
            const std::string ending = line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
            line = line.substr(0, blank + 1) + forged + ending;
        }
        out += line;
        start = end;
    }
    return out;
}

// One device's place in a room of the relay: its signalling socket and,
// when the relay ends the connection itself, the WebRTC end facing it.
struct Facing {
    bool isA = false;
    QWebSocket* socket = nullptr;
    // The connection of device b the relay last offered to.
    QWebSocket* offeredTo = nullptr;
    std::unique_ptr<WebRtcChannel> channel;
    std::vector<std::pair<QString, int>> earlyCandidates;
    bool described = false;
    std::vector<QString> waiting;
    // Nothing goes to a device that left its signalling; its relayed end
    // may still find candidates.
    void signal(const core::Json& message) {
        if (socket) socket->sendTextMessage(QString::fromStdString(core::compactJson(message)));
    }
};

// The two places of one room (a saved link, a PIN) and the messages that
// each direction carried on its present connection.
struct Room {
    Room() { a.isA = true; }
    Facing a;
    Facing b;
    std::map<bool, int> sent;
};

// Speaks the relay's contract, but in the middle. Each room is met apart:
// two links of the same devices (the one a pairing saved, the mesh link
// that takes over from it) meet at once, and nothing of one reaches the
// other.
class MiddleRelay : public QObject {
public:
    enum class Mode { EndsEachConnection, RewritesFingerprints };

    explicit MiddleRelay(Mode mode) : mode_(mode), server_("middle", QWebSocketServer::NonSecureMode) {
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = server_.nextPendingConnection()) join(socket);
        });
    }
    ~MiddleRelay() override {
        // The sockets of earlier meetings stay children of the relay; their
        // ends go with the server, after the members they report to.
        for (QWebSocket* socket : findChildren<QWebSocket*>()) disconnect(socket, nullptr, this, nullptr);
        for (auto& [name, room] : rooms_) {
            for (Facing* side : {&room->a, &room->b}) {
                if (side->socket) delete side->socket;
                if (side->channel) {
                    disconnect(side->channel.get(), nullptr, this, nullptr);
                    side->channel->close();
                }
            }
        }
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // Decides what of one carried message goes on: `fromA` tells the
    // direction and `index` counts that direction's messages on the present
    // connection of its room, from 0. None given: every message goes on
    // unchanged.
    using Tamper = std::function<std::vector<QString>(bool fromA, int index, const QString& text)>;
    void setTamper(Tamper tamper) { tamper_ = std::move(tamper); }
    // From now on only the first saved link meets here; the mesh link the
    // devices derive once they meet is held waiting for a peer that never
    // comes.
    void holdOtherLinks() { holdOtherLinks_ = true; }
    // From now on device a meets the relay alone, and is told only the
    // messages given, as if from device b.
    void replayToA(std::vector<QString> messages) {
        replay_ = std::move(messages);
        replaying_ = true;
    }
    // The first messages that device b sent on its first connection.
    const std::vector<QString>& firstFromB() const { return firstFromB_; }
    // Connections on which device a was played the messages given.
    int replays() const { return replays_; }
    bool holdsA() const {
        return std::any_of(rooms_.begin(), rooms_.end(), [](const auto& room) { return room.second->a.socket != nullptr; });
    }
    // The data channel messages carried from one device to the other.
    const std::vector<std::string>& carried() const { return carried_; }
    bool carriedKind(const std::string& kind) const {
        for (const std::string& text : carried_) {
            if (text.find("\"kind\":\"" + kind + "\"") != std::string::npos) return true;
        }
        return false;
    }

private:
    void join(QWebSocket* socket) {
        socket->setParent(this);
        // "/v1/link/<key>/a": the room is "link/<key>".
        const QString path = socket->requestUrl().path();
        // One saved link at a time, when asked: the replay below must meet
        // device a over the link whose greeting it recorded.
        if (holdOtherLinks_ && path.startsWith("/v1/link/")) {
            const QString room = path.section('/', 3, 3);
            if (linkRoom_.isEmpty()) linkRoom_ = room;
            if (room != linkRoom_) return;
        }
        std::unique_ptr<Room>& slot = rooms_[path.section('/', 2, 3)];
        if (!slot) slot = std::make_unique<Room>();
        Room& room = *slot;
        const bool sideA = path.endsWith("/a");
        Facing& own = sideA ? room.a : room.b;
        if (own.socket) {
            QWebSocket* stale = own.socket;
            leave(own);
            stale->abort();
        }
        own.socket = socket;
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, &room, sideA](const QString& text) { fromDevice(room, sideA, text.toStdString()); });
        connect(socket, &QWebSocket::disconnected, this, [this, &own, socket] {
            // A socket of an earlier meeting says nothing of the present one.
            if (own.socket == socket) leave(own);
        });
        if (replaying_ && sideA) {
            // Device b is kept out; the relay answers for it.
            room.a.signal({{"kind", "peer"}});
            return;
        }
        if (replaying_ || !room.a.socket || !room.b.socket) return;
        room.a.signal({{"kind", "peer"}});
        room.b.signal({{"kind", "peer"}});
        if (mode_ == Mode::EndsEachConnection && room.b.offeredTo != room.b.socket) {
            // Towards device b the relay is the offering side, once for each
            // connection of b, as an offering device is.
            room.b.offeredTo = room.b.socket;
            facing(room, room.b).offer();
        }
    }

    // The device at `side` left its signalling (it came again, or its socket
    // closed): nothing more of it is heard. The relayed connection is left as
    // it is: when the device closes its end, that close still reaches the
    // other device, and a device that is gone leaves the other's end open,
    // as a relay in the middle may hold it.
    void leave(Facing& side) {
        disconnect(std::exchange(side.socket, nullptr), nullptr, this, nullptr);
        side.earlyCandidates.clear();
        side.described = false;
        side.waiting.clear();
    }

    // The relay's own WebRTC end towards one device; what opens on it is
    // carried to the other device's end.
    WebRtcChannel& facing(Room& room, Facing& side) {
        Facing& other = side.isA ? room.b : room.a;
        side.channel = std::make_unique<WebRtcChannel>();
        room.sent[side.isA] = 0;
        // What the other device said before this connection belongs to an
        // earlier one: its session could not open here.
        side.waiting.clear();
        if (replaying_ && side.isA) {
            for (const QString& text : replay_) side.waiting.push_back(text);
        }
        WebRtcChannel* channel = side.channel.get();
        connect(channel, &WebRtcChannel::described, this, [&side](const QString& type, const QString& sdp) {
            side.signal({{"kind", type.toStdString()}, {"sdp", sdp.toStdString()}});
        });
        connect(channel, &WebRtcChannel::candidateFound, this, [&side](const QString& candidate, const QString& mid, int index) {
            side.signal({{"kind", "ice"},
                         {"candidate", {{"candidate", candidate.toStdString()},
                                        {"sdpMid", mid.isEmpty() ? core::Json() : core::Json(mid.toStdString())},
                                        {"sdpMLineIndex", index}}}});
        });
        connect(channel, &WebRtcChannel::message, this, [this, &room, &side, &other](const QString& text) {
            carried_.push_back(text.toStdString());
            const bool fromA = side.isA;
            if (!fromA && firstSessionOfB_ && firstFromB_.size() < 2) firstFromB_.push_back(text);
            if (replaying_) return;
            const std::vector<QString> going = tamper_ ? tamper_(fromA, room.sent[fromA]++, text) : std::vector<QString>{text};
            for (const QString& message : going) {
                if (other.channel && other.channel->isOpen()) other.channel->send(message);
                else other.waiting.push_back(message);
            }
        });
        connect(channel, &WebRtcChannel::opened, this, [this, &side] {
            if (replaying_ && side.isA && !side.waiting.empty()) ++replays_;
            for (const QString& text : side.waiting) side.channel->send(text);
            side.waiting.clear();
        });
        // One end closing closes the other, as a relayed connection would.
        connect(channel, &WebRtcChannel::closed, this, [this, &side, &other] {
            if (!side.isA) firstSessionOfB_ = false;
            // What waited for this connection belongs to no later one.
            side.waiting.clear();
            if (!other.channel) return;
            const bool opened = other.channel->isOpen();
            other.channel->close();
            // A device whose end never opened would not hear of the close,
            // and would wait out its limit for the direct channel; its
            // signalling ends instead, so it meets again at once.
            if (!opened && other.socket) {
                QWebSocket* cut = other.socket;
                leave(other);
                cut->abort();
            }
        });
        return *channel;
    }

    void fromDevice(Room& room, bool sideA, const std::string& text) {
        Facing& from = sideA ? room.a : room.b;
        Facing& to = sideA ? room.b : room.a;
        if (mode_ == Mode::RewritesFingerprints) {
            core::Json message = core::parseObject(text);
            if (message.contains("sdp")) message["sdp"] = forgedFingerprints(message["sdp"].get<std::string>());
            if (to.socket) to.signal(message);
            return;
        }
        const core::Json message = core::parseObject(text);
        const std::string kind = core::stringAt(message, "kind").value_or("");
        if (kind == "offer" && sideA) {
            facing(room, room.a).takeOffer(QString::fromStdString(core::requireString(message, "sdp")));
            takeEarlyCandidates(room.a);
        } else if (kind == "answer" && !sideA && room.b.channel) {
            room.b.channel->takeAnswer(QString::fromStdString(core::requireString(message, "sdp")));
            takeEarlyCandidates(room.b);
        } else if (kind == "ice") {
            const core::Json& candidate = message["candidate"];
            const QString line = QString::fromStdString(candidate["candidate"].get<std::string>());
            const int index = candidate["sdpMLineIndex"].is_number_integer() ? candidate["sdpMLineIndex"].get<int>() : 0;
            if (from.described && from.channel) from.channel->addRemoteCandidate(line, {}, index);
            else from.earlyCandidates.emplace_back(line, index);
        }
    }

    void takeEarlyCandidates(Facing& side) {
        side.described = true;
        for (const auto& [line, index] : side.earlyCandidates) side.channel->addRemoteCandidate(line, {}, index);
        side.earlyCandidates.clear();
    }

    Mode mode_;
    QWebSocketServer server_;
    // By room ("pair/<PIN>", "link/<key>"); a room's places stay where they
    // are while their handlers refer to them.
    std::map<QString, std::unique_ptr<Room>> rooms_;
    std::vector<std::string> carried_;
    Tamper tamper_;
    bool replaying_ = false;
    std::vector<QString> replay_;
    bool firstSessionOfB_ = true;
    std::vector<QString> firstFromB_;
    int replays_ = 0;
    bool holdOtherLinks_ = false;
    QString linkRoom_;
};

// No link in the folder's list, which may be absent.
bool noLinkSaved(const fs::path& root) {
    return !fs::exists(root / "vinculos-unificados.json") ||
           core::parseJson(readText(root / "vinculos-unificados.json")) == core::Json::array();
}

void expectNothingSaved(const Device& device) {
    EXPECT_TRUE(device.engine.linkedDevices().empty());
    EXPECT_EQ(device.engine.pairingRevision(), 0);
    EXPECT_TRUE(noLinkSaved(device.root));
}

void expectNothingSaved(const Node& node) {
    EXPECT_EQ(node.reported("links"), "-");
    EXPECT_TRUE(noLinkSaved(node.root()));
}

class MiddleRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        ASSERT_TRUE(app::sync::webRtcAvailable());
    }
};

// Two devices as processes of their own (each process has one DTLS
// certificate for all its connections, so only then does a relay's
// certificate differ from the devices'): a invites, b types the PIN, and
// both wait for their comparison code.
struct Meeting {
    explicit Meeting(const QString& endpoint) : nodeA(a.root, endpoint), nodeB(b.root, endpoint) {}
    bool codesShown() {
        if (!waitFor([&] { return !nodeA.reported("device").empty() && !nodeB.reported("device").empty(); }, 20000)) {
            return false;
        }
        nodeA.command("invite Loja");
        if (!waitFor([&] { return nodeA.reported("pin").size() == 6; }, 20000)) return false;
        nodeB.command("find " + nodeA.reported("pin"));
        return waitFor([&] { return nodeA.reported("code").size() == 6 && nodeB.reported("code").size() == 6; }, 60000);
    }
    Folder a;
    Folder b;
    Node nodeA;
    Node nodeB;
};

TEST_F(MiddleRelayTest, ARelayEndingEachConnectionShowsDifferentCodesAndOneConfirmationSavesNothing) {
    {
        // Through the honest relay the same two programs show one code.
        app::sync::SignalRelay honest;
        ASSERT_TRUE(honest.listen(QHostAddress::LocalHost, 0));
        Meeting direct(QStringLiteral("http://127.0.0.1:%1").arg(honest.port()));
        ASSERT_TRUE(direct.codesShown()) << direct.nodeA.reported("message") << " / " << direct.nodeB.reported("message");
        EXPECT_EQ(direct.nodeA.reported("code"), direct.nodeB.reported("code"));
    }

    MiddleRelay relay(MiddleRelay::Mode::EndsEachConnection);
    ASSERT_TRUE(relay.listen());
    Meeting meeting(relay.endpoint());
    Node& nodeA = meeting.nodeA;
    Node& nodeB = meeting.nodeB;
    ASSERT_TRUE(meeting.codesShown()) << nodeA.reported("message") << " / " << nodeB.reported("message");
    // The hellos went through the relay's own connections.
    EXPECT_TRUE(relay.carriedKind("hello"));
    EXPECT_NE(nodeA.reported("code"), nodeB.reported("code"));

    // The user of b confirms without comparing; the user of a sees another
    // code and never does.
    nodeB.command("approve");
    ASSERT_TRUE(waitFor([&] { return relay.carriedKind("accept"); }, 20000));
    expectNothingSaved(nodeA);
    expectNothingSaved(nodeB);

    // a starts over with a new invitation, which ends this one: b is told
    // the connection ended, and nothing was saved on either side.
    nodeA.command("invite Loja");
    ASSERT_TRUE(waitFor([&] { return nodeB.reported("message") == "Canal direto encerrado. Aguardando reconexão."; }, 60000))
        << nodeB.reported("message");
    EXPECT_FALSE(relay.carriedKind("paired"));
    expectNothingSaved(nodeA);
    expectNothingSaved(nodeB);
}

// The WebRTC element itself takes any certificate; the channel checks the
// one presented against the description.
TEST_F(MiddleRelayTest, RewrittenFingerprintsAreRefusedByTheChannelAndNothingIsSaved) {
    MiddleRelay relay(MiddleRelay::Mode::RewritesFingerprints);
    ASSERT_TRUE(relay.listen());
    Device a(relay.endpoint());
    Device b(relay.endpoint());
    for (Device* device : {&a, &b}) {
        device->engine.setDirectTransport(DirectTransport::WebRtc);
        device->engine.enableAutomaticSync();
    }
    a.engine.invitePhone("Loja Azul", "commercial");
    ASSERT_TRUE(waitFor([&] { return a.engine.pairingCode().has_value(); }, 20000)) << a.engine.diagnosticLog();
    b.engine.findPairing(*a.engine.pairingCode());
    const std::string refused = "Não foi possível conectar diretamente os aparelhos. Confira a rede.";
    ASSERT_TRUE(waitFor([&] { return a.engine.pairingMessage() == refused && b.engine.pairingMessage() == refused; }, 60000))
        << a.engine.diagnosticLog() << "\n" << b.engine.diagnosticLog();
    for (const Device* device : {&a, &b}) {
        const std::string log = device->engine.diagnosticLog();
        EXPECT_NE(log.find("Falha de negociação: fingerprint."), std::string::npos) << log;
        EXPECT_EQ(log.find("Canal open."), std::string::npos) << log;
        EXPECT_FALSE(device->engine.comparisonCode());
        expectNothingSaved(*device);
    }
}

// Two linked devices as processes, each with records of its own, whose
// link sessions the relay ends itself and carries across.
struct LinkedPair {
    explicit LinkedPair(const QString& endpoint, int each = 40) {
        const std::string key = core::newRandomId();
        seedLink(a.root, key, "a", core::newRandomId());
        seedLink(b.root, key, "b", core::newRandomId());
        for (int i = 0; i < each; ++i) {
            writeText(a.root / newEntryName(), entry("a " + std::to_string(i), 1));
            writeText(b.root / newEntryName(), entry("b " + std::to_string(i), 1));
        }
        total = 2 * std::size_t(each) + 1;
        // Awake all along: the frames harmed and the silence noticed are an
        // awake session's (a rested link sends nothing to harm).
        nodeA = std::make_unique<Node>(a.root, endpoint, 0);
        nodeB = std::make_unique<Node>(b.root, endpoint, 0);
    }
    bool converged() { return records(a.root).size() == total && records(a.root) == records(b.root); }
    Folder a;
    Folder b;
    std::size_t total = 0;
    std::unique_ptr<Node> nodeA;
    std::unique_ptr<Node> nodeB;
};

// One frame of a session flipped, truncated, dropped, reordered or played
// twice: the session that meets it ends, the link meets again with a fresh
// one, and the records converge byte for byte.
TEST_F(MiddleRelayTest, AFrameBrokenOnTheWayEndsTheSessionAndTheLinkMeetsAgain) {
    MiddleRelay relay(MiddleRelay::Mode::EndsEachConnection);
    ASSERT_TRUE(relay.listen());
    // The kinds of harm, one per connection, each to the sixth message that
    // a device sends on it (records are under way by then).
    const std::vector<std::string> harms = {"flip", "truncate", "drop", "reorder", "replay"};
    std::size_t harmed = 0;
    QString held;
    relay.setTamper([&](bool fromA, int index, const QString& text) -> std::vector<QString> {
        if (harmed >= harms.size() || fromA != (harmed % 2 == 0)) return {text};
        if (index == 5 && harms[harmed] == "reorder") {
            held = text;
            return {};
        }
        if (index == 6 && harms[harmed] == "reorder") {
            ++harmed;
            return {text, held};
        }
        if (index != 5) return {text};
        const std::string harm = harms[harmed];
        if (harm == "reorder") return {text};
        ++harmed;
        if (harm == "flip") {
            QString flipped = text;
            const int at = int(flipped.size()) - 8;
            flipped[at] = flipped[at] == QChar('A') ? QChar('B') : QChar('A');
            return {flipped};
        }
        if (harm == "truncate") return {text.left(text.size() / 2)};
        if (harm == "drop") return {};
        return {text, text};
    });
    LinkedPair pair(relay.endpoint(), 20);
    // Records may all have crossed before the last harm; the keepalives of
    // the idle link are then the messages harmed.
    const bool converged = waitFor([&] { return pair.converged() && harmed == harms.size(); }, 240000);
    relay.setTamper({});
    ASSERT_TRUE(converged)
        << "a: " << records(pair.a.root).size() << " b: " << records(pair.b.root).size() << " harmed " << harmed
        << " / " << pair.nodeA->reported("status") << " / " << pair.nodeB->reported("status");
    EXPECT_EQ(harmed, harms.size());
}

// A hello and its answer recorded from an earlier session and played to the
// device again never authenticate. Device b is killed while the relay holds
// a's channel open, as a relay in the middle can: a notices the silence and
// ends its session, and then, meeting only the relay, is played b's old
// greeting on every connection and never counts a session.
TEST_F(MiddleRelayTest, AHelloReplayedFromAnEarlierSessionIsRefused) {
    MiddleRelay relay(MiddleRelay::Mode::EndsEachConnection);
    ASSERT_TRUE(relay.listen());
    relay.holdOtherLinks();
    LinkedPair pair(relay.endpoint(), 5);
    ASSERT_TRUE(waitFor([&] { return pair.converged() && relay.firstFromB().size() == 2; }, 120000));
    ASSERT_TRUE(waitFor([&] { return pair.nodeA->reported("status").rfind("1 ", 0) == 0; }, 10000))
        << pair.nodeA->reported("status");

    relay.replayToA(relay.firstFromB());
    pair.nodeB->kill();
    ASSERT_TRUE(waitFor([&] { return pair.nodeA->reported("status").rfind("0 ", 0) == 0; }, 120000))
        << pair.nodeA->reported("status");
    bool everAuthenticated = false;
    const std::string refused = "0 Não foi possível validar a sincronização. Os dados locais foram preservados.";
    // Through two connections with the replayed greeting.
    ASSERT_TRUE(waitFor([&] {
        everAuthenticated = everAuthenticated || pair.nodeA->reported("status").rfind("1 ", 0) == 0;
        return relay.replays() >= 2 && pair.nodeA->reported("status") == refused;
    }, 90000)) << relay.replays() << " / " << pair.nodeA->reported("status");
    EXPECT_FALSE(everAuthenticated);
    relay.replayToA({});
    pair.nodeA->kill();
    EXPECT_TRUE(waitFor([&] { return !relay.holdsA(); }, 10000));
}

} // namespace
