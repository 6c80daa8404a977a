#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// The help window's texts, in the language of this run.
namespace Guide {

struct Section {
    QUuid id; // new for every section built
    QString title;
    QString body;
};

// The sections in the order shown, built afresh (with new ids) on every call.
QList<Section> sections();

}
