package com.pirn.player;

/**
 * The desktop stand-in of the phone's player activity: libraries that want
 * "the running activity" read {@link #currentActivity}.
 */
public final class GamePlayer {
    /** The running activity; one for the whole process. */
    public static Object currentActivity = new Activity();

    private GamePlayer() {}

    /** What an activity is to the libraries on this build: a name. */
    public static final class Activity {
        @Override
        public String toString() {
            return "GamePlayerActivity";
        }
    }
}
