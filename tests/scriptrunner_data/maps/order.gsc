// Frame order of a small level: threads, waits, a notify with arguments,
// an end-on, and a runtime error that the level survives.
main()
{
    println("main start");
    thread worker("a", 2);
    thread worker("b", 1);
    thread listener();
    wait 0.1;
    level notify("report", 42, "done");
    level notify("stop");
    x = 5;
    y = x[1];
    println("main end");
}

worker(name, ticks)
{
    level endon("stop");
    for (i = 0; ; i++)
    {
        println(name + " " + i);
        wait ticks * 0.05;
    }
}

listener()
{
    level waittill("report", value, text);
    println("report " + value + " " + text);
    waittillframeend;
    println("after frame end");
}
