named(text)
{
    println("named " + text);
    maps\tree::callback("from the named file");
}

worker()
{
    println("worker start");
    wait 0.05;
    println("worker end");
}
