int hyouji(void)
{
}
