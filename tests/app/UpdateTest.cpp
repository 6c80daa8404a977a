#include "AppTestSupport.h"

#include "app/AppInfo.h"
#include "app/Vendor.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using namespace AppTest;
using Kind = Updater::Outcome::Kind;

// A small HTTP server on 127.0.0.1 that answers every request with one
// configured answer, or never answers at all.
class FeedServer {
public:
    // read() consults these settings only once a request's headers are complete, so a test may
    // change them between checks and the next request sees the new values.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool declareLength = true; // else the end of the connection ends the body
        bool silent = false;
        bool keepOpen = false; // the body never ends
    };

    // Port 0 lets the system pick a free port, and base() reads back the port that was chosen.
    FeedServer()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // The loop drains the queue because one newConnection signal can stand for several
        // connections; using the socket as context disconnects the lambda when that socket is
        // destroyed.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
    }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed/").arg(server.serverPort())); }
    // For example, json("1.0.1") yields {"version": "1.0.1"}.
    static QByteArray json(const QByteArray& version) { return R"({"version": ")" + version + R"("})"; }

    Answer answer;
    int requests = 0;
    QByteArray lastRequest;

private:
    // Bytes are collected per socket until the blank line that ends the headers, so a request
    // split over several reads is counted once.
    void read(QTcpSocket* socket)
    {
        QByteArray& head = pending[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        ++requests;
        lastRequest = head;
        // A silent answer still counts and records the request but writes nothing and leaves the
        // connection open, so the client can only stop at its own time-out.
        if (answer.silent)
            return;
        // Connection: close keeps the client from reusing the connection, so each check opens a
        // new one and runs through read() afresh.
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n"
                              + "Content-Type: application/json\r\nConnection: close\r\n";
        // Without Content-Length the client can only find the end of the body when the connection
        // closes, which keepOpen then prevents.
        if (answer.declareLength)
            response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        socket->write(response + "\r\n" + answer.body);
        if (!answer.keepOpen)
            socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> pending;
};

// On cancellation a default-constructed T is returned, so the caller still gets a value while
// EXPECT_FALSE records the failure.
template <typename T>
T resultOf(QFuture<T> future)
{
    EXPECT_TRUE(waitFor([&future] { return future.isFinished(); }));
    EXPECT_FALSE(future.isCanceled());
    return future.isCanceled() ? T{} : future.result();
}

class Updates : public ModelTest {
protected:
    // Each call builds a fresh model with a 2 second time-out. Tests that build a second model use
    // it to stand for the next start, reading what the first one stored.
    std::unique_ptr<AppModel> makeUpdatingModel()
    {
        AppModel::Services services = fakes.services();
        services.updateBaseURL = server.base();
        services.updateTimeout = std::chrono::milliseconds(2000);
        return std::make_unique<AppModel>(services);
    }

    // A new Updater is built per call, so between cases only the server's state carries over.
    Updater::Outcome check(const QString& current, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        Updater updater(server.base(), timeout);
        return resultOf(updater.check(current));
    }

    FeedServer server;
    // Appending ".1" adds one more part, e.g. "1.4" becomes "1.4.1", which compares as newer than
    // the running version.
    const QString newer = AppInfo::version() + ".1";
};

TEST_F(Updates, FeedAnswers)
{
    struct Case {
        const char* what;
        FeedServer::Answer answer;
        QString current;
        Kind expected;
    };
    // The version must be a JSON string inside an object, and notes fields, when present, must be
    // strings. A 404 or 500 fails even with a valid body, while 203 is accepted. A 204 with an
    // empty body fails. An undeclared length is read until the server closes the connection.
    const QList<Case> cases{
        {"newer", {200, FeedServer::json("1.0.1")}, "1.0", Kind::update},
        {"equal", {200, FeedServer::json("1.0.0")}, "1.0", Kind::upToDate},
        {"older", {200, FeedServer::json("0.9")}, "1.0", Kind::upToDate},
        {"numeric parts", {200, FeedServer::json("1.10")}, "1.9", Kind::update},
        {"version as a number", {200, R"({"version": 2})"}, "1.0", Kind::failed},
        {"no version", {200, R"({"notes_en": "x"})"}, "1.0", Kind::failed},
        {"null version", {200, R"({"version": null})"}, "1.0", Kind::failed},
        {"notes of another type", {200, R"({"version": "2", "notes_it": 5})"}, "1.0", Kind::failed},
        {"malformed JSON", {200, R"({"version": "2")"}, "1.0", Kind::failed},
        {"an array", {200, R"([{"version": "2"}])"}, "1.0", Kind::failed},
        {"not found, valid body", {404, FeedServer::json("9.0")}, "1.0", Kind::failed},
        {"server error", {500, FeedServer::json("9.0")}, "1.0", Kind::failed},
        {"a redirect without a target", {302, FeedServer::json("9.0")}, "1.0", Kind::failed},
        {"empty answer", {204, ""}, "1.0", Kind::failed},
        {"other status", {203, FeedServer::json("9.0")}, "1.0", Kind::update},
        {"undeclared length", {200, FeedServer::json("9.0"), false}, "1.0", Kind::update},
    };
    for (const Case& c : cases) {
        server.answer = c.answer;
        EXPECT_EQ(check(c.current).kind, c.expected) << c.what;
    }
    // lastRequest holds the headers of the final case. The feed's file name is appended to base(),
    // and the header is matched in lower case because HTTP header names ignore case.
    EXPECT_TRUE(server.lastRequest.startsWith("GET /feed/version.json HTTP/1.1\r\n"));
    EXPECT_TRUE(server.lastRequest.toLower().contains("cache-control: no-cache"));
}

// The notes and url come back exactly as sent, markup included. Unknown fields such as "extra" do
// not cause a failure.
TEST_F(Updates, NotesAndAddressesArriveAsTheyAre)
{
    server.answer.body = R"({"version": "2.0", "notes_en": "<b>Faster</b> & <script>alert(1)</script>",
                             "url": "http://downloads.example/pulvo", "extra": [1, 2]})";
    const Updater::Outcome outcome = check("1.0");
    ASSERT_EQ(outcome.kind, Kind::update);
    EXPECT_EQ(outcome.release->version, "2.0");
    EXPECT_EQ(outcome.release->localizedNotes(), "<b>Faster</b> & <script>alert(1)</script>");
    EXPECT_EQ(outcome.release->url, "http://downloads.example/pulvo");
    // downloadURL() gives the vendor site when the feed's url is not https.
    EXPECT_EQ(outcome.release->downloadURL(), Vendor::siteURL()); // not https: the site instead
}

TEST_F(Updates, AnAnswerSlowerThanTheTimeoutFails)
{
    server.answer.silent = true;
    EXPECT_EQ(check("1.0", std::chrono::milliseconds(300)).kind, Kind::failed);
    // The count of one shows that a timed-out check is not retried.
    EXPECT_EQ(server.requests, 1);
}

TEST_F(Updates, BodiesOverTheCapAreNotDecoded)
{
    // Spaces go after the opening brace so the JSON stays valid and the total length is exactly
    // size: json("9.0") is 18 bytes, so padded(100) inserts 82 spaces.
    const auto padded = [](qsizetype size) {
        QByteArray body = FeedServer::json("9.0");
        body.insert(1, QByteArray(size - body.size(), ' '));
        return body;
    };
    struct Case {
        qsizetype size;
        bool declareLength;
        Kind expected;
    };
    // A body of exactly maxFeedBytes is decoded and one byte more fails, both when Content-Length
    // announces the size and when the length is only known by counting.
    const QList<Case> cases{
        {Updater::maxFeedBytes, true, Kind::update},
        {Updater::maxFeedBytes, false, Kind::update},
        {Updater::maxFeedBytes + 1, true, Kind::failed},
        {Updater::maxFeedBytes + 1, false, Kind::failed},
        {4 * 1024 * 1024, false, Kind::failed},
    };
    for (const Case& c : cases) {
        server.answer = {200, padded(c.size), c.declareLength};
        EXPECT_EQ(check("1.0").kind, c.expected) << c.size << " " << c.declareLength;
    }

    // A body that keeps coming is cut off at the cap, long before the time-out.
    server.answer = {200, QByteArray(Updater::maxFeedBytes + 1, ' '), false, false, true};
    // keepOpen with an undeclared length means the connection never closes. With a five-minute
    // time-out, only the size cap can make this check fail within the test.
    EXPECT_EQ(check("1.0", std::chrono::minutes(5)).kind, Kind::failed);
}

TEST_F(Updates, OnlyHttpsOrALoopbackAddressIsFetched)
{
    struct Case {
        const char* url;
        bool permitted;
    };
    // A permitted address is https with a host, or plain http to a literal loopback IP. Other
    // schemes, a non-loopback IP and an https URL with no host are refused.
    const QList<Case> cases{
        {"https://pulvo.example/version.json", true},
        {"http://127.0.0.1:8080/version.json", true},
        {"http://[::1]/version.json", true},
        {"http://pulvo.example/version.json", false},
        {"http://localhost/version.json", false}, // a name can point anywhere
        {"http://10.0.0.1/version.json", false},
        {"ftp://127.0.0.1/version.json", false},
        {"file:///etc/passwd", false},
        {"https:///version.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Updater::isPermittedFeedAddress(QUrl(c.url)), c.permitted) << c.url;

    // The refused future is already finished when check() returns, and server.requests is not
    // touched.
    Updater plain(QUrl("http://pulvo.example/"));
    const QFuture<Updater::Outcome> refused = plain.check("1.0");
    ASSERT_TRUE(refused.isFinished()); // decided without any request
    EXPECT_EQ(refused.result().kind, Kind::failed);
}

// An automatic check (false) asks the server once per model. After that it answers upToDate at
// once without a request. A check passed true always asks.
TEST_F(Updates, TheAutomaticCheckRunsOncePerRun)
{
    server.answer.body = FeedServer::json(newer.toUtf8());
    const auto model = makeUpdatingModel();
    EXPECT_EQ(resultOf(model->checkForUpdates(false)).kind, Kind::update);
    EXPECT_TRUE(model->didAutoCheckUpdate());
    ASSERT_TRUE(model->availableUpdate());
    EXPECT_EQ(model->availableUpdate()->version, newer);

    const QFuture<Updater::Outcome> second = model->checkForUpdates(false);
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result().kind, Kind::upToDate);
    EXPECT_EQ(server.requests, 1);

    // A check the user starts always asks, and does not count as the automatic one.
    EXPECT_EQ(resultOf(model->checkForUpdates(true)).kind, Kind::update);
    EXPECT_EQ(server.requests, 2);

    // A failed automatic check is not repeated either.
    server.answer.status = 500;
    const auto other = makeUpdatingModel();
    EXPECT_EQ(resultOf(other->checkForUpdates(false)).kind, Kind::failed);
    EXPECT_TRUE(other->didAutoCheckUpdate());
    EXPECT_EQ(resultOf(other->checkForUpdates(false)).kind, Kind::upToDate);
    EXPECT_EQ(server.requests, 3);
}

// Skipping stores the version in settings. Later automatic checks hide that version, a check
// passed true shows it again, and dismissUpdate hides the offer without changing the stored skip.
TEST_F(Updates, ASkippedVersionIsHiddenOnlyFromAutomaticChecks)
{
    server.answer.body = FeedServer::json(newer.toUtf8());
    {
        const auto model = makeUpdatingModel();
        resultOf(model->checkForUpdates(true));
        ASSERT_TRUE(model->availableUpdate());
        model->skipUpdate();
        EXPECT_FALSE(model->availableUpdate());
        EXPECT_EQ(stored()->value("skippedUpdateVersion").toString(), newer);
    }
    {
        const auto model = makeUpdatingModel(); // the next start
        EXPECT_EQ(resultOf(model->checkForUpdates(false)).kind, Kind::upToDate);
        EXPECT_FALSE(model->availableUpdate());
        EXPECT_EQ(resultOf(model->checkForUpdates(true)).kind, Kind::update);
        EXPECT_TRUE(model->availableUpdate());
        model->dismissUpdate();
        EXPECT_FALSE(model->availableUpdate());
        EXPECT_EQ(stored()->value("skippedUpdateVersion").toString(), newer);
    }
    {
        // A version past the skipped one is offered again by an automatic check.
        server.answer.body = FeedServer::json((newer + ".1").toUtf8()); // newer than the skipped one
        const auto model = makeUpdatingModel();
        EXPECT_EQ(resultOf(model->checkForUpdates(false)).kind, Kind::update);
        EXPECT_TRUE(model->availableUpdate());
    }
}

// A later upToDate or failed result leaves the earlier offer in place.
TEST_F(Updates, AnOfferStaysWhenALaterCheckFindsNothing)
{
    server.answer.body = FeedServer::json(newer.toUtf8());
    const auto model = makeUpdatingModel();
    resultOf(model->checkForUpdates(true));
    server.answer.body = FeedServer::json(AppInfo::version().toUtf8());
    EXPECT_EQ(resultOf(model->checkForUpdates(true)).kind, Kind::upToDate);
    server.answer.status = 503;
    EXPECT_EQ(resultOf(model->checkForUpdates(true)).kind, Kind::failed);
    ASSERT_TRUE(model->availableUpdate());
    EXPECT_EQ(model->availableUpdate()->version, newer);
}

// Each updateAlert carries a title and a message as its first two arguments.
TEST_F(Updates, TheMenuCheckAnswersWithTheBannerOrAnAlert)
{
    const auto model = makeUpdatingModel();
    QSignalSpy alerts(model.get(), &AppModel::updateAlert);

    server.answer.status = 500;
    model->checkForUpdatesFromMenu();
    ASSERT_TRUE(waitFor([&] { return alerts.count() == 1; }));
    EXPECT_EQ(alerts[0][0].toString(), "Can't check right now");
    EXPECT_EQ(alerts[0][1].toString(), "Can't reach the update site. Check your connection and try again.");

    server.answer = {200, FeedServer::json(AppInfo::version().toUtf8())};
    model->checkForUpdatesFromMenu();
    ASSERT_TRUE(waitFor([&] { return alerts.count() == 2; }));
    EXPECT_EQ(alerts[1][0].toString(), "Pulvo is up to date");
    EXPECT_EQ(alerts[1][1].toString(), "You already have the latest version (" + AppInfo::version() + ").");

    // The skipped version does not apply to the menu, and an offer needs no alert.
    model->setAvailableUpdate(Release{newer, {}, {}, {}});
    model->skipUpdate();
    server.answer.body = FeedServer::json(newer.toUtf8());
    model->checkForUpdatesFromMenu();
    ASSERT_TRUE(waitFor([&] { return model->availableUpdate().has_value(); }));
    EXPECT_EQ(alerts.count(), 2);
    EXPECT_FALSE(model->didAutoCheckUpdate());
}

// Destroying the model while the server stays silent cancels the pending future rather than
// leaving it to time out.
TEST_F(Updates, AModelDestroyedDuringACheckCancelsIt)
{
    server.answer.silent = true;
    auto model = makeUpdatingModel();
    const QFuture<Updater::Outcome> pending = model->checkForUpdates(true);
    ASSERT_TRUE(waitFor([&] { return server.requests == 1; }));
    model.reset();
    ASSERT_TRUE(waitFor([&] { return pending.isFinished(); }));
    EXPECT_TRUE(pending.isCanceled());
}

// versionParts splits on separators such as '.', '-' and '_' and drops empty parts, as "1..4"
// gives {1, 4}. A part that is not a plain number becomes 0, as " 5" with its space does. A value
// beyond qint64 also becomes 0, so 9223372036854775808 gives 0.
TEST_F(Updates, VersionComparison)
{
    struct Parts {
        const char* version;
        QList<qint64> parts;
    };
    const QList<Parts> parts{
        {"1.2.3", {1, 2, 3}},
        {"2.0-beta", {2, 0, 0}},
        {"1..4", {1, 4}},
        {"1_2-3", {1, 2, 3}},
        {"+5.-2", {5, 2}}, // "-" separates: a sign can only be "+"
        {" 5.x", {0, 0}},
        {"99999999999999999999.1", {0, 1}},
        {"9223372036854775807.9223372036854775808", {9223372036854775807, 0}},
        {"", {}},
    };
    for (const Parts& p : parts)
        EXPECT_EQ(Updater::versionParts(p.version), p.parts) << p.version;

    struct Newer {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // Missing trailing parts count as zero: "1.2" equals "1.2.0", and "2.0-beta" becomes {2, 0,
    // 0}, which equals "2.0", so it is not newer.
    const QList<Newer> newer{
        {"1.0.1", "1.0", true}, {"1.0.0", "1.0", false}, {"0.9", "1.0", false}, {"1.10", "1.9", true},
        {"1.2", "1.2.0", false}, {"1.3", "1.2.9", true}, {"2.0-beta", "2.0", false}, {"1.0", "0.9.9", true},
    };
    for (const Newer& n : newer)
        EXPECT_EQ(Updater::isNewer(n.candidate, n.current), n.newer) << n.candidate << " vs " << n.current;
}

}
