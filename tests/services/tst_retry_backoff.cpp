// The waits between a start-up's tries: doubling from the first up to the cap, each drawn between
// half and all of that, never past the bound; with the system's generator, a room of computers
// does not wait in step.
#include "services/RetryBackoff.h"

#include <QSet>
#include <QtTest>

using std::chrono::milliseconds;

Q_DECLARE_METATYPE(std::vector<long long>)

class TestRetryBackoff : public QObject {
    Q_OBJECT
private slots:
    void waitsDoubleUpToTheCapWithinTheBound_data() {
        QTest::addColumn<double>("draw");
        QTest::addColumn<long long>("bound");
        QTest::addColumn<long long>("elapsedEach"); // time passing between tries
        QTest::addColumn<std::vector<long long>>("waits");
        QTest::newRow("lowest draws")
            << 0.0 << 100000LL << 0LL
            << std::vector<long long>{500,   1000,  2000,  4000,  8000, 15000,
                                      15000, 15000, 15000, 15000, 9500};
        QTest::newRow("highest draws")
            << 1.0 << 100000LL << 0LL
            << std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000, 9000};
        QTest::newRow("the last wait ends at the bound")
            << 1.0 << 10000LL << 0LL << std::vector<long long>{1000, 2000, 4000, 3000};
        QTest::newRow("nothing once the bound has passed")
            << 1.0 << 5000LL << 3000LL << std::vector<long long>{1000, 1000};
        QTest::newRow("no bound, no wait") << 1.0 << 0LL << 0LL << std::vector<long long>{};
    }
    void waitsDoubleUpToTheCapWithinTheBound() {
        QFETCH(double, draw);
        QFETCH(long long, bound);
        QFETCH(long long, elapsedEach);
        QFETCH(std::vector<long long>, waits);
        RetryBackoff backoff({milliseconds(1000), milliseconds(30000), milliseconds(bound)},
                             [draw] { return draw; });
        long long elapsed = 0;
        std::vector<long long> seen;
        while (seen.size() <= waits.size()) {
            const std::optional<milliseconds> wait = backoff.nextWait(milliseconds(elapsed));
            if (!wait)
                break;
            seen.push_back(wait->count());
            elapsed += wait->count() + elapsedEach;
        }
        QCOMPARE(seen, waits);
    }

    // Computers started together draw their own waits: the first waits of 200 spread over
    // [half, whole] of the first step instead of falling together.
    void roomDoesNotWaitInStep() {
        QSet<long long> firsts;
        for (int computer = 0; computer < 200; ++computer) {
            RetryBackoff backoff({milliseconds(1000), milliseconds(30000), milliseconds(180000)});
            const long long wait = backoff.nextWait(milliseconds(0))->count();
            QVERIFY2(wait >= 500 && wait <= 1000, qPrintable(QString::number(wait)));
            firsts.insert(wait);
        }
        QVERIFY2(firsts.size() > 100, qPrintable(QString::number(firsts.size())));
    }
};

QTEST_GUILESS_MAIN(TestRetryBackoff)
#include "tst_retry_backoff.moc"
