#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "app/dialogs.h"
#include "app/printdialog/printjob.h"

// Answers the window's boxes from a script and records what was shown.
class TScriptedDialogs : public plenwick::IDialogs {
  public:
    struct TLog {
        QStringList messages;
        QStringList errors;
        QStringList warnings;
        QStringList abouts;
        int confirms = 0;
        QStringList solvedTimes;  // the times the question after solving said, in order
        int opens = 0;
        QString lastFolder;
        QStringList retryQuestions;
        std::vector<plenwick::TPrintJob> printJobs;
    };

    TScriptedDialogs(std::deque<QString> files = {}, std::deque<bool> confirms = {},
                     TLog* log = nullptr)
        : files_(std::move(files)), confirms_(std::move(confirms)), log_(log ? log : &own_) {}

    QString OpenPuzzle(QWidget*, const QString& folder, const QString&) override {
        if (onOpenPuzzle) onOpenPuzzle();
        ++log_->opens;
        log_->lastFolder = folder;
        if (files_.empty()) return {};
        QString f = files_.front();
        files_.pop_front();
        return f;
    }
    bool ConfirmTryAnother(QWidget*) override {
        ++log_->confirms;
        if (confirms_.empty()) return false;
        bool answer = confirms_.front();
        confirms_.pop_front();
        return answer;
    }
    bool ConfirmTryAnotherSolvedIn(QWidget* parent, const QString& time) override {
        log_->solvedTimes << time;
        return ConfirmTryAnother(parent);
    }
    void Message(QWidget*, const QString& text) override { log_->messages << text; }
    void Error(QWidget*, const QString& text) override { log_->errors << text; }
    void Warning(QWidget*, const QString& text) override { log_->warnings << text; }
    void AboutPuzzle(QWidget*, const QString& text) override { log_->abouts << text; }
    bool RetrySave(QWidget*, const QString& text) override {
        log_->retryQuestions << text;
        return retrySave ? retrySave() : false;
    }

    QString Print(QWidget*, const plenwick::TPrintJob& job) override {
        log_->printJobs.push_back(job);
        return {};
    }

    // Answers the question after a failed save on closing: true for Retry. Unset, the player
    // quits without saving.
    std::function<bool()> retrySave;
    // Runs as the file dialog opens, before it answers.
    std::function<void()> onOpenPuzzle;

  private:
    std::deque<QString> files_;
    std::deque<bool> confirms_;
    TLog own_;
    TLog* log_;
};
